// Parsing any token stream as a derive item never crashes; a parsed item
// prints back to exactly its tokens.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "syntax/grammar.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ts = syntax::lex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!ts) return 0;
    auto item = syntax::parse_derive_input(*ts);
    if (!item) return 0;
    syntax::TokenStream printed;
    item->tokens.append_to(printed);
    if (syntax::to_text(printed) != syntax::to_text(*ts)) std::abort();
    return 0;
}
