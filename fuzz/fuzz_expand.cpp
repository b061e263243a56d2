// The whole expansion on any text: the result is generated items or only
// compile errors, and expanding the same input twice gives the same output.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/lib.h"
#include "syntax/lexer.h"

namespace {

bool only_compile_errors(const syntax::TokenStream& out) {
    for (size_t i = 0; i < out.size(); i += 4) {
        if (i + 3 >= out.size() || !out.toks[i].is_ident("compile_error") || !out.toks[i + 1].is_punct('!') ||
            !out.toks[i + 2].is_group(syntax::Delimiter::Brace) || !out.toks[i + 3].is_literal())
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ts = syntax::lex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!ts) return 0;
    syntax::TokenStream a = stepforge::derive_stepforge(*ts);
    syntax::TokenStream b = stepforge::derive_stepforge(*ts);
    if (syntax::to_text(a) != syntax::to_text(b)) std::abort();
    // An error answer is compile errors only; generated items start with
    // `impl` (user code inside them may well mention `compile_error`).
    bool error_answer = !a.empty() && a.toks[0].is_ident("compile_error");
    if (error_answer && !only_compile_errors(a)) std::abort();
    if (!error_answer && !a.empty() && !a.toks[0].is_ident("impl")) std::abort();
    return 0;
}
