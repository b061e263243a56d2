// Parsing any token stream as an expression never crashes; a parsed
// expression prints back to its tokens.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "syntax/grammar.h"
#include "syntax/lexer.h"
#include "syntax/print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ts = syntax::lex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!ts) return 0;
    auto expr = syntax::parse_expr(*ts);
    if (!expr) return 0;
    if (syntax::to_text(syntax::to_tokens(*expr)) != syntax::to_text(*ts)) std::abort();
    (void)syntax::parenthesized(*expr);
    return 0;
}
