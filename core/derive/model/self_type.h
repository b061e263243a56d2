// `Self` replaced by the struct's type in user code the generators copy.
#pragma once

#include "syntax/token.h"

namespace stepforge {

// `tokens` with every `Self` that names the deriving type replaced by
// `replacement` (spanned like the `Self` it replaces). `Self` inside a nested
// item (`fn name`, `impl`, `struct`, `enum`, `union`, `trait`, `mod`) keeps
// its own meaning there and is left alone; `expr` says whether the tokens
// are an expression or pattern (where `impl` can only start an item).
syntax::TokenStream replace_self(const syntax::TokenStream& tokens, const syntax::TokenStream& replacement, bool expr);

}  // namespace stepforge
