// Lexing any bytes gives tokens or an error; lexing the printed tokens
// again gives the same tokens.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view src(reinterpret_cast<const char*>(data), size);
    syntax::SpanTable table;
    auto first = syntax::lex(src, &table);
    if (!first) return 0;
    // A leading space keeps printed `#!...` from reading as a shebang.
    auto again = syntax::lex(" " + syntax::to_text(*first));
    if (!again) std::abort();
    if (again->size() != first->size()) std::abort();
    for (size_t i = 0; i < first->size(); ++i) {
        const auto& a = first->toks[i];
        const auto& b = again->toks[i];
        if (a.kind != b.kind || a.text != b.text || a.len != b.len || a.delim != b.delim) std::abort();
    }
    return 0;
}
