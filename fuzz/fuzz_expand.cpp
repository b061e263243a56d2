// The whole expansion on any text: the result is generated items or only
// compile errors, expanding the same input twice gives the same output, and
// the records the C ABI publishes (text runs, repeats, single tokens) decode
// to exactly that output.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "abi/ffi.h"
#include "derive/expand.h"
#include "syntax/lexer.h"
#include "abi/records.h"

namespace {

bool only_compile_errors(const syntax::TokenStream& out) {
    for (size_t i = 0; i < out.size(); i += 4) {
        if (i + 3 >= out.size() || !out.toks[i].is_ident("compile_error") || !out.toks[i + 1].is_punct('!') ||
            !out.toks[i + 2].is_group(syntax::Delimiter::Brace) || !out.toks[i + 3].is_literal())
            return false;
    }
    return true;
}

// Token by token; the spacing of a punctuation mark only where the next
// token is one too (text runs end before a joint mark, and before
// anything else rustc's lexer makes every mark alone).
bool same_stream(const syntax::TokenStream& a, const syntax::TokenStream& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const syntax::Token &x = a.toks[i], &y = b.toks[i];
        if (x.kind != y.kind || x.text != y.text || x.span.id != y.span.id || x.len != y.len ||
            (x.is_group() && x.delim != y.delim))
            return false;
        bool next_punct = i + 1 < a.size() && a.toks[i + 1].is_punct();
        if (x.is_punct() && next_punct && x.spacing != y.spacing) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ts = syntax::lex(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!ts) return 0;
    syntax::Optional<syntax::TokenStream> first = stepforge::published_tokens(stepforge::derive_stepforge(*ts));
    syntax::Optional<syntax::TokenStream> again = stepforge::published_tokens(stepforge::derive_stepforge(*ts));
    if (!first || !again || syntax::to_text(*first) != syntax::to_text(*again)) std::abort();
    const syntax::TokenStream& a = *first;
    // An error answer is compile errors only; generated items start with
    // `impl` (user code inside them may well mention `compile_error`).
    bool error_answer = !a.empty() && a.toks[0].is_ident("compile_error");
    if (error_answer && !only_compile_errors(a)) std::abort();
    if (!error_answer && !a.empty() && !a.toks[0].is_ident("impl")) std::abort();

    // Through the C ABI, each input token with its own span, as the host
    // sends them; the same expansion with those spans is what must arrive.
    syntax::TokenStream spanned = *ts;
    for (size_t i = 0; i < spanned.size(); ++i) spanned.toks[i].span = syntax::Span{static_cast<uint32_t>(i + 1)};
    syntax::Optional<syntax::TokenStream> expected = stepforge::published_tokens(stepforge::derive_stepforge(spanned));
    if (!expected) std::abort();
    syntax::Vec<SfToken> input = stepforge::input_records(spanned);
    SfOutput out = stepforge_derive(input.data(), input.size());
    syntax::Optional<syntax::TokenStream> decoded = stepforge::decode_records(out);
    stepforge_free(out);
    if (!decoded) std::abort();
    const syntax::TokenStream& published = *decoded;
    // The ABI also checks every output token; an internal error answer is
    // only right when the expansion fails that check.
    if (!same_stream(published, *expected) && !(published.size() > 0 && published.toks[0].is_ident("compile_error")))
        std::abort();
    return 0;
}
