#include "output_check.h"

#include <cstring>

#include "base/table.h"
#include "syntax/lexer.h"

namespace stepforge {

namespace {

// The characters of rustc's punctuation tokens, as a table: every
// punctuation mark in and out is looked up.
constexpr syntax::Table<bool, 256> kPunctChar = [] {
    syntax::Table<bool, 256> table{};
#define SYNTAX_PUNCT(c) table[static_cast<unsigned char>(c)] = true;
#include "syntax/tokens.def"
    return table;
}();

// Whether `text` lexes as exactly one literal, or `-` and a number, with no
// whitespace around: what rustc's Literal::from_str accepts.
bool one_literal(syntax::StrView text) {
    auto lexed = syntax::lex(text);
    if (!lexed) return false;
    const auto& toks = lexed->toks;
    if (toks.size() == 2 && toks[0].is_punct('-')) {
        auto kind = syntax::literal_kind(toks[1].text);
        return toks[1].is_literal() && (kind == syntax::LitKind::Int || kind == syntax::LitKind::Float) &&
               text.size() == 1 + toks[1].text.size();
    }
    return toks.size() == 1 && toks[0].is_literal() && toks[0].text == text;
}

// A decimal integer without suffix, or a string literal of printable ASCII
// and the simple escapes: most literals the derive writes. Saying no only
// costs the full lexer's check (one_literal).
bool plain_literal(syntax::StrView text) {
    if (text.empty()) return false;
    if (text.front() != '"') {
        for (char c : text)
            if (c < '0' || c > '9') return false;
        return true;
    }
    if (text.size() < 2 || text.back() != '"') return false;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // An escape taking the last quote leaves the literal unclosed.
            if (i + 2 >= text.size()) return false;
            char e = text[++i];
            if (!(e == 'n' || e == 'r' || e == 't' || e == '\\' || e == '0' || e == '\'' || e == '"')) return false;
        } else if (c == '"' || !((c >= ' ' && c <= '~') || c == '\n' || c == '\t')) {
            return false;
        }
    }
    return true;
}

// The head and the tail of a text, and its size: identifiers that differ
// only in between share an entry, which costs a compare, never a wrong
// answer.
uint64_t ident_hash(syntax::StrView s) {
    const size_t n = s.size();
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, s.data(), n < 8 ? n : 8);
    if (n > 8) {
        const size_t k = n - 8 < 8 ? n - 8 : 8;
        std::memcpy(&tail, s.data() + n - k, k);
    }
    uint64_t h = head * 0x9e3779b97f4a7c15ULL ^ (tail + n) * 0xc2b2ae3d27d4eb4fULL;
    return h ^ (h >> 29);
}

}  // namespace

bool is_punct_char(char c) { return kPunctChar[static_cast<unsigned char>(c)]; }

syntax::Str OutputCheck::problem(syntax::StrView text) {
    syntax::Str what = "the expansion holds an invalid token `";
    what += text;
    what += '`';
    return what;
}

bool OutputCheck::valid_literal(syntax::StrView text) { return plain_literal(text) || one_literal(text); }

bool OutputCheck::valid_ident(syntax::StrView text) {
    // The top bits: a product's high bits depend on all of its input.
    const size_t k = ident_hash(text) >> 54;
    Seen& seen = valid_[k];
    const uint64_t bit = uint64_t{1} << (k & 63);
    if ((set_[k >> 6] & bit) && syntax::StrView(seen.text, seen.size) == text) return true;
    if (!syntax::is_valid_ident(text) && text != "$crate") return false;
    seen = Seen{text.data(), text.size()};
    set_[k >> 6] |= bit;
    return true;
}

}  // namespace stepforge
