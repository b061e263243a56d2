/*
 * Reads the longest operator that joint punctuation spells at a parser position. The result is a
 * view of static characters, not of the token buffer, and is empty when no known operator
 * character stands there.
 */
#include "rule_util.h"

namespace syntax::rules {

namespace {
constexpr std::string_view kSingles = "!#$%&*+,-./:;<=>?@^|~'";
// One past the place of each character in kSingles, 0 for the others:
// every rule asks for the operator at the cursor, mostly at identifiers.
constexpr std::array<uint8_t, 128> kSingleAt = [] {
    std::array<uint8_t, 128> table{};
    for (size_t k = 0; k < kSingles.size(); ++k) table[static_cast<unsigned char>(kSingles[k])] = static_cast<uint8_t>(k + 1);
    return table;
}();
}  // namespace

std::string_view glued(const Parser& p, size_t n) {
    static constexpr std::array<std::string_view, 25> kOps = {
        "::", "->", "=>", "<-", "==", "!=", "<=", ">=", "&&", "||", "..", "...", "..=",
        "<<", ">>", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=",
    };
    const Vec<Token>& buf = *p.buffer();
    uint32_t i = p.index_of(n);
    if (i >= p.end() || !buf[i].is_punct() || buf[i].text.size() != 1) return {};
    auto c = static_cast<unsigned char>(buf[i].text[0]);
    if (c >= 128 || !kSingleAt[c]) return {};
    // Table entries are place plus one, hence the subtraction.
    std::string_view cur = kSingles.substr(kSingleAt[c] - 1, 1);
    // Grows by one character per joint token: `<`, `<<`, `<<=`. This relies on the two-character
    // prefix of each three-character operator being in kOps too. A joint neighbour that extends
    // nothing, as in `>,`, ends the operator at `>`.
    while (buf[i].joint() && i + 1 < p.end() && buf[i + 1].is_punct() && buf[i + 1].text.size() == 1) {
        char next = buf[i + 1].text[0];
        std::string_view longer;
        for (std::string_view op : kOps)
            if (op.back() == next && op.size() == cur.size() + 1 && op.substr(0, cur.size()) == cur) longer = op;
        if (longer.empty()) break;
        cur = longer;
        ++i;
    }
    return cur;
}

}  // namespace syntax::rules
