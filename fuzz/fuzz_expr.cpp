// Parsing any token stream as an expression never crashes; a parsed
// expression prints back to its tokens. Non-empty brackets whose header sits
// at an even index become invisible groups, as macro_rules fragments reach a
// derive: printed with fragment operands in parentheses, an expression keeps
// every token but those groups' delimiters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "syntax/print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ts = syntax::lex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!ts) return 0;
    for (size_t i = 0; i < ts->toks.size(); i += 2)
        if (ts->toks[i].is_group(syntax::Delimiter::Bracket) && ts->toks[i].len > 0) ts->toks[i].delim = syntax::Delimiter::None;
    auto expr = syntax::parse_expr(*ts);
    if (!expr) return 0;
    syntax::TokenStream printed = syntax::to_tokens(*expr);
    if (syntax::to_text(printed) != syntax::to_text(*ts)) std::abort();
    (void)syntax::parenthesized(*expr);
    (void)syntax::ends_early_as_statement(*expr);
    syntax::TokenStream grouped = syntax::print_keeping_fragment_groups(*expr);
    if (grouped.size() != printed.size()) std::abort();
    for (size_t i = 0; i < printed.size(); ++i) {
        const syntax::Token &a = printed.toks[i], &b = grouped.toks[i];
        bool same_delim = a.delim == b.delim || (a.is_group(syntax::Delimiter::None) && b.is_group(syntax::Delimiter::Parenthesis));
        if (a.kind != b.kind || a.text != b.text || a.len != b.len || !same_delim) std::abort();
    }
    return 0;
}
