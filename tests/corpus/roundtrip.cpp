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

// check_item and check_expr parse a token stream, print the node and pass the outcome to
// relex_and_compare, which turns it into text, lexes that and lets compare find the first
// difference. Items then go through check_generics, which finds the header's parts by walking the
// source tokens without the parser's help and compares them with the parts rendered on their own.
// In the checks an empty optional means success and the first failure ends the work; from
// header_ranges it means that the ranges weren't found.
std::string show(const Token& t) {
    switch (t.kind) {
    case syntax::TokenKind::Group: {
        // Indexed by the numeric value of the delimiter, so the order here must follow the
        // Delimiter enum.
        static const char* const open[] = {"(", "{", "[", "<none>"};
        return std::string(open[static_cast<int>(t.delim)]) + " group of " + std::to_string(t.len);
    }
    case syntax::TokenKind::Punct: return "`" + t.text + "`" + (t.joint() ? " joint" : " alone");
    default: return "`" + t.text + "`";
    }
}

// Comparing group lengths reports a missing or extra token inside a group at the group itself,
// before its contents are reached.
bool same(const Token& a, const Token& b, bool spacing) {
    if (a.kind != b.kind || a.text != b.text) return false;
    if (a.is_group()) return a.delim == b.delim && a.len == b.len;
    return !a.is_punct() || !spacing || a.spacing == b.spacing;
}

Failure from_error(const std::string& what, const syntax::Error& e) {
    // front() on an empty list would be undefined, hence the separate case.
    if (e.messages.empty()) return {what + ": (no message)", syntax::Span::call_site()};
    return {what + ": " + e.message(), e.messages.front().start};
}

// Failures carry spans of the original only, since those of the relexed text don't refer to the
// source file. Going through text also exposes neighbouring tokens that the printed form would
// glue together or split.
syntax::Optional<Failure> relex_and_compare(const TokenStream& original, const TokenStream& printed) {
    std::string text = syntax::to_text(printed);
    auto relexed = syntax::lex(text);
    if (!relexed) return Failure{"printed text does not lex (" + relexed.error().message() + "): " + text,
                                 original.toks.empty() ? syntax::Span{} : original.toks.front().span};
    return compare(original, *relexed);
}

}  // namespace

syntax::Optional<Failure> compare(const TokenStream& want, const TokenStream& got) {
    size_t n = std::min(want.size(), got.size());
    for (size_t i = 0; i < n; ++i) {
        if (!same(want.toks[i], got.toks[i], i + 1 < want.size()))
            return Failure{"round trip differs at token " + std::to_string(i) + ": want " + show(want.toks[i]) +
                               ", got " + show(got.toks[i]),
                           want.toks[i].span};
    }
    // Reached when the shorter stream matches throughout. `a + b` against `a + b c` passes three
    // tokens and fails here with 3 against 4; as no wanted token is left to point at, the span
    // stays default.
    if (want.size() != got.size())
        return Failure{"round trip gives " + std::to_string(got.size()) + " tokens, want " + std::to_string(want.size()),
                       n < want.size() ? want.toks[n].span : syntax::Span{}};
    return syntax::nullopt;
}

namespace {

// Token ranges of the item's own generics `<...>` and where clause, found
// from the keyword by angle-bracket counting over top-level trees.
struct HeaderRanges {
    // Half-open index ranges; equal begin and end mean that the part is absent.
    size_t gen_begin = 0, gen_end = 0, where_begin = 0, where_end = 0;
};

syntax::Optional<HeaderRanges> header_ranges(const TokenStream& item, syntax::Span keyword) {
    const auto& t = item.toks;
    // The keyword is recognized by its span, not its text, so the tokens need distinct spans.
    // Stepping by tree_end skips the contents of attributes and other groups.
    size_t i = 0;
    while (i < t.size() && !(t[i].span == keyword && t[i].is_ident())) i = t[i].tree_end(i);
    // Covers both a keyword that wasn't found and one with nothing after it. check_generics relies
    // on the name token being there.
    if (i + 1 >= t.size()) return syntax::nullopt;
    HeaderRanges r;
    size_t pos = i + 2;  // after keyword and name
    r.gen_begin = r.gen_end = pos;
    // The `>` of `->` closes nothing. In `<T: Fn() -> u8>` it would otherwise bring the depth to 0
    // too early and cut the range before `u8`.
    auto arrow = [&](size_t k) { return k > 0 && t[k - 1].is_punct('-') && t[k - 1].joint(); };
    if (pos < t.size() && t[pos].is_punct('<')) {
        int depth = 0;
        for (; pos < t.size(); pos = t[pos].tree_end(pos)) {
            if (t[pos].is_punct('<')) ++depth;
            else if (t[pos].is_punct('>') && !arrow(pos) && --depth == 0) break;
        }
        if (pos >= t.size()) return syntax::nullopt;
        // Steps past the closing `>`, so the range includes both brackets.
        r.gen_end = ++pos;
    }
    // A tuple struct has its fields before the where clause, as in `struct B(u8) where u8: Copy;`.
    if (pos < t.size() && t[pos].is_group(syntax::Delimiter::Parenthesis)) pos = t[pos].tree_end(pos);
    r.where_begin = r.where_end = pos;
    if (pos < t.size() && t[pos].is_ident("where")) {
        int depth = 0;
        // The clause ends before the body or `;`, but only outside angle brackets: in `where A<{ N
        // }>: T {}` the first brace group is met at depth 1 and passed over.
        for (; pos < t.size(); pos = t[pos].tree_end(pos)) {
            if (t[pos].is_punct('<')) ++depth;
            else if (t[pos].is_punct('>') && !arrow(pos)) --depth;
            else if (depth == 0 && (t[pos].is_punct(';') || t[pos].is_group(syntax::Delimiter::Brace))) break;
        }
        r.where_end = pos;
    }
    return r;
}

// Callers pass bounds from header_ranges, which moves by whole trees, so no group is cut apart.
TokenStream slice(const TokenStream& ts, size_t b, size_t e) {
    TokenStream out;
    out.append(ts.toks.data() + b, ts.toks.data() + e);
    return out;
}

// The derive re-renders generics and where clauses from their parts; both
// must give back what the user wrote, and the name must be the one after
// the keyword (valid Rust has lifetimes first, so
// the lifetime-first order changes nothing).
syntax::Optional<Failure> check_generics(const TokenStream& item, const syntax::DeriveInput& d) {
    auto r = header_ranges(item, d.keyword);
    if (!r) return Failure{"generics: cannot find them after the keyword", d.keyword};
    // gen_begin is two past the keyword even without generics, so the token before it is the name.
    if (item.toks[r->gen_begin - 1].text != d.ident.text)
        return Failure{"parsed name `" + d.ident.text + "`, want `" + item.toks[r->gen_begin - 1].text + "`", d.keyword};
    // When the source has no generics or no where clause, its slice is empty and the matching
    // stream here must stay empty too.
    TokenStream decl, where;
    syntax::print_generics_decl(d.generics, decl);
    syntax::print_where_clause(d.generics, where);
    // An empty `<>` renders as nothing, which means the same.
    if (r->gen_end - r->gen_begin == 2) r->gen_end = r->gen_begin;
    if (auto f = relex_and_compare(slice(item, r->gen_begin, r->gen_end), decl)) {
        // The prefix tells which of the two renderings failed, as both report through the same
        // compare.
        f->message = "generics rendering: " + f->message;
        return f;
    }
    if (auto f = relex_and_compare(slice(item, r->where_begin, r->where_end), where)) {
        f->message = "where clause rendering: " + f->message;
        return f;
    }
    return syntax::nullopt;
}

}  // namespace

syntax::Optional<Failure> check_item(const TokenStream& item) {
    auto parsed = syntax::parse_derive_input(item);
    if (!parsed) return from_error("item", parsed.error());
    TokenStream printed;
    parsed->tokens.append_to(printed);
    // The whole item comes first; the header is looked at only once this has passed.
    if (auto f = relex_and_compare(item, printed)) return f;
    return check_generics(item, *parsed);
}

syntax::Optional<Failure> check_expr(const TokenStream& expr) {
    auto parsed = syntax::parse_expr(expr);
    if (!parsed) return from_error("expression", parsed.error());
    TokenStream printed;
    syntax::print(*parsed, printed);
    return relex_and_compare(expr, printed);
}

}  // namespace corpus
