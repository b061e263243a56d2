// Round trip through the parser and the printer: what the parser keeps of
// a node must print back to the very tokens it was given.
#include "roundtrip.h"

#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "syntax/print.h"

namespace corpus {

using syntax::Token;
using syntax::TokenStream;

namespace {

std::string show(const Token& t) {
    switch (t.kind) {
    case syntax::TokenKind::Group: {
        static const char* const open[] = {"(", "{", "[", "<none>"};
        return std::string(open[static_cast<int>(t.delim)]) + " group of " + std::to_string(t.len);
    }
    case syntax::TokenKind::Punct: return "`" + t.text + "`" + (t.joint() ? " joint" : " alone");
    default: return "`" + t.text + "`";
    }
}

bool same(const Token& a, const Token& b, bool spacing) {
    if (a.kind != b.kind || a.text != b.text) return false;
    if (a.is_group()) return a.delim == b.delim && a.len == b.len;
    return !a.is_punct() || !spacing || a.spacing == b.spacing;
}

Failure from_error(const std::string& what, const syntax::Error& e) {
    if (e.messages.empty()) return {what + ": (no message)", syntax::Span::call_site()};
    return {what + ": " + e.message(), e.messages.front().start};
}

std::optional<Failure> relex_and_compare(const TokenStream& original, const TokenStream& printed) {
    std::string text = syntax::to_text(printed);
    auto relexed = syntax::lex(text);
    if (!relexed) return Failure{"printed text does not lex (" + relexed.error().message() + "): " + text,
                                 original.toks.empty() ? syntax::Span{} : original.toks.front().span};
    return compare(original, *relexed);
}

}  // namespace

std::optional<Failure> compare(const TokenStream& want, const TokenStream& got) {
    size_t n = std::min(want.size(), got.size());
    for (size_t i = 0; i < n; ++i) {
        if (!same(want.toks[i], got.toks[i], i + 1 < want.size()))
            return Failure{"round trip differs at token " + std::to_string(i) + ": want " + show(want.toks[i]) +
                               ", got " + show(got.toks[i]),
                           want.toks[i].span};
    }
    if (want.size() != got.size())
        return Failure{"round trip gives " + std::to_string(got.size()) + " tokens, want " + std::to_string(want.size()),
                       n < want.size() ? want.toks[n].span : syntax::Span{}};
    return std::nullopt;
}

std::optional<Failure> check_item(const TokenStream& item) {
    auto parsed = syntax::parse_derive_input(item);
    if (!parsed) return from_error("item", parsed.error());
    TokenStream printed;
    parsed->tokens.append_to(printed);
    return relex_and_compare(item, printed);
}

std::optional<Failure> check_expr(const TokenStream& expr) {
    auto parsed = syntax::parse_expr(expr);
    if (!parsed) return from_error("expression", parsed.error());
    TokenStream printed;
    syntax::print(*parsed, printed);
    return relex_and_compare(expr, printed);
}

}  // namespace corpus
