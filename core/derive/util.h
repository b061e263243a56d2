// Small type and generics operations shared by the model, the option
// readers and the generators.
#pragma once

#include <optional>

#include "base/str.h"
#include "base/vec.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

// The identifier of a one-segment path without `::` or arguments.
std::optional<syntax::Str> path_to_single_string(const syntax::Path& path);
std::optional<syntax::Str> expr_to_single_string(const syntax::Expr& expr);
syntax::Str strip_raw_ident_prefix(syntax::Str text);

// The struct's generic arguments in type position with `first` after the
// lifetimes, `<'a, first, T, N>`, printed as parsing the struct's printed
// arguments and inserting `first` at the front of the list would print
// them: each argument keeps its parameter's comma, and gets a call-site one
// where another follows; `first` is always followed by a comma, but
// without parameters it is `<first>`, in call-site brackets.
void print_type_args_with(const syntax::Generics& generics, const syntax::TokenStream& first, syntax::TokenStream& out);

// An error spanned on a node's tokens.
syntax::Error spanned_error(const syntax::Tokens& tokens, syntax::Str message);

}  // namespace stepforge
