/*
 * Parses a token stream as a derive item and hands it to impl_my_derive; an error from either step
 * comes back as compile_error tokens, so the caller gets a stream either way.
 */
#include "lib.h"

#include "../syntax/grammar.h"

namespace stepforge {

using namespace syntax;

Result<TokenStream> impl_my_derive(const DeriveInput& item) {
    (void)item;
    return TokenStream{};
}

TokenStream derive_stepforge(TokenStream input) {
    auto item = parse_derive_input(std::make_shared<const std::vector<Token>>(std::move(input.toks)));
    if (!item) return item.error().to_compile_error();
    auto out = impl_my_derive(*item);
    if (!out) return out.error().to_compile_error();
    return std::move(out).value();
}

}  // namespace stepforge
