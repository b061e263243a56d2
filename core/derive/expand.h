// The derive's entry points.
#pragma once

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/output.h"
#include "syntax/token.h"

namespace stepforge {

// The registered expansion: the item's tokens in, the generated items (or
// compile-error tokens) out. Never fails.
syntax::Output derive_stepforge(syntax::TokenStream input);

// The driver proper, on a parsed item: the generated items written at the
// end of `out`, or the first error (and `out` left half written).
syntax::Status impl_my_derive(const syntax::DeriveInput& item, syntax::Output& out);

}  // namespace stepforge
