#include "rule_util.h"

namespace syntax::rules {

std::string_view glued(const Parser& p, size_t n) {
    static constexpr std::array<std::string_view, 25> kOps = {
        "::", "->", "=>", "<-", "==", "!=", "<=", ">=", "&&", "||", "..", "...", "..=",
        "<<", ">>", "+=", "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=",
    };
    static constexpr std::string_view kSingles = "!#$%&*+,-./:;<=>?@^|~'";
    const Vec<Token>& buf = *p.buffer();
    uint32_t i = p.index_of(n);
    if (i >= p.end() || !buf[i].is_punct() || buf[i].text.size() != 1) return {};
    size_t at = kSingles.find(buf[i].text[0]);
    if (at == std::string_view::npos) return {};
    std::string_view cur = kSingles.substr(at, 1);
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
