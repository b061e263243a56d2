#include "rule_util.h"

#include "base/table.h"

namespace syntax::rules {

namespace {
constexpr syntax::StrView kSingles = "!#$%&*+,-./:;<=>?@^|~'";
// One past the place of each character in kSingles, 0 for the others:
// every rule asks for the operator at the cursor, mostly at identifiers.
constexpr Table<uint8_t, 128> kSingleAt = [] {
    Table<uint8_t, 128> table{};
    for (size_t k = 0; k < kSingles.size(); ++k) table[static_cast<unsigned char>(kSingles[k])] = static_cast<uint8_t>(k + 1);
    return table;
}();

// The operators of several characters, and each as its bytes in one word
// (the first lowest), for telling which one a joint run spells.
constexpr Table<syntax::StrView, 25> kOps = {{
    "::", "->", "=>", "<-", "==", "!=", "<=", ">=", "&&", "||", "..", "...", "..=",
    "<<", ">>", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=",
}};
constexpr Table<uint32_t, 25> kOpKeys = [] {
    Table<uint32_t, 25> keys{};
    for (size_t k = 0; k < kOps.size(); ++k)
        for (size_t j = 0; j < kOps[k].size(); ++j) keys[k] |= static_cast<uint32_t>(static_cast<unsigned char>(kOps[k][j])) << (8 * j);
    return keys;
}();
}  // namespace

syntax::StrView glued(const Parser& p, size_t n) {
    const Vec<Token>& buf = *p.buffer();
    uint32_t i = p.index_of(n);
    if (i >= p.end() || !buf[i].is_punct() || buf[i].text.size() != 1) return {};
    auto c = static_cast<unsigned char>(buf[i].text[0]);
    if (c >= 128 || !kSingleAt[c]) return {};
    syntax::StrView cur = kSingles.substr(kSingleAt[c] - 1, 1);
    uint32_t key = c;
    while (buf[i].joint() && i + 1 < p.end() && buf[i + 1].is_punct() && buf[i + 1].text.size() == 1) {
        uint32_t longer = key | static_cast<uint32_t>(static_cast<unsigned char>(buf[i + 1].text[0])) << (8 * cur.size());
        size_t k = 0;
        while (k < kOps.size() && kOpKeys[k] != longer) ++k;
        if (k == kOps.size()) break;
        cur = kOps[k];
        key = longer;
        ++i;
    }
    return cur;
}

}  // namespace syntax::rules
