// Test helpers for the grammar rules: parse Rust text with one rule and
// describe the outcome as a single comparable string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "syntax/print.h"

namespace syntax::testing {

// For a failure "error: <message> @<offset>", the offset being the byte
// where the primary span starts (-1 for the call site, which is where the
// end of the input is reported); for a success the printed node as text.
template <class Parse>
std::string outcome(std::string_view src, Parse parse) {
    SpanTable spans;
    auto ts = lex(src, &spans);
    if (!ts) return "lex error";
    auto r = parse(*ts);
    if (!r) {
        const SpanTable::Range* at = spans.find(r.error().messages.front().start);
        std::string out = "error: ";
        out += r.error().message();
        out += " @";
        out += std::to_string(at ? static_cast<long>(at->lo) : -1L);
        return out;
    }
    return to_text(to_tokens(*r));
}

// The input as the printer writes it: what a successful outcome must be.
inline std::string text_of(std::string_view src) {
    auto ts = lex(src);
    return ts ? to_text(*ts) : "lex error";
}

inline TokenStream lexed(std::string_view src) {
    auto ts = lex(src);
    return ts ? std::move(ts).value() : TokenStream{};
}

// `before` + a None-delimited group holding `inner` + `after`, as a
// macro_rules fragment reaches a derive.
inline TokenStream with_fragment(std::string_view before, std::string_view inner, std::string_view after) {
    TokenStream ts = lexed(before);
    ts.group(Delimiter::None, lexed(inner));
    ts.append(lexed(after));
    return ts;
}

// `open` repeated n times, then `middle`, then `close` n times.
inline TokenStream repeated(size_t n, std::string_view open, std::string_view middle, std::string_view close) {
    TokenStream o = lexed(open), m = lexed(middle), c = lexed(close), ts;
    for (size_t i = 0; i < n; ++i) ts.append(o);
    ts.append(m);
    for (size_t i = 0; i < n; ++i) ts.append(c);
    return ts;
}

// n nested groups of `d` around `middle`, built directly (not lexed).
inline TokenStream nested_groups(size_t n, Delimiter d, std::string_view middle) {
    TokenStream ts;
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) open.push_back(ts.open_group(d));
    ts.append(lexed(middle));
    while (!open.empty()) {
        ts.close_group(open.back());
        open.pop_back();
    }
    return ts;
}

inline auto expr_rule() {
    return [](const TokenStream& ts) { return parse_expr(ts); };
}
inline auto type_rule() {
    return [](const TokenStream& ts) { return parse_type(ts); };
}
inline auto pat_rule() {
    return [](const TokenStream& ts) { return parse_pat(ts); };
}

}  // namespace syntax::testing
