// Small type and generics operations shared by the model, the option
// readers and the generators.
#pragma once

#include "base/optional.h"
#include "base/str.h"
#include "base/vec.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

syntax::Type empty_type();
// `()` as a tuple value that callers extend slot by slot.
syntax::Type empty_type_tuple();
// `(A, B, ...,)`; `()` for no types.
syntax::Type type_tuple(syntax::Vec<syntax::Type> types);
syntax::Type ident_to_type(syntax::Ident ident);
syntax::Punctuated<syntax::GenericArgument> make_punctuated_single(syntax::GenericArgument arg);
// A type argument holding `ty`.
syntax::GenericArgument type_argument(syntax::Type ty);

// The identifier of a one-segment path without `::` or arguments.
syntax::Optional<syntax::Str> path_to_single_string(const syntax::Path& path);
syntax::Optional<syntax::Str> expr_to_single_string(const syntax::Expr& expr);
syntax::Str strip_raw_ident_prefix(syntax::Str text);

// The struct's generic arguments in type position, `<'a, T, N>`, as an
// editable list: the list that parsing their printed form would give,
// built without printing or parsing. Lifetimes come first; each argument
// keeps its parameter's comma, and gets a call-site one where another
// follows; without parameters it is the empty list, call-site brackets.
syntax::AngleArgs type_position_args(const syntax::Generics& generics);

// type_position_args with the caller's change applied (the callers insert
// the type-state tuple).
template <class F>
syntax::AngleArgs modify_types_generics_hack(const syntax::Generics& generics, F&& mutation) {
    syntax::AngleArgs args = type_position_args(generics);
    mutation(args);
    return args;
}

// The struct's generic arguments in type position with `first` after the
// lifetimes, `<'a, first, T, N>`, printed as modify_types_generics_hack
// with `first` inserted at the front of the list prints, without building
// the list: each argument keeps its parameter's comma, and gets a
// call-site one where another follows; `first` is always followed by a
// comma, but without parameters it is `<first>`, in call-site brackets.
void print_type_args_with(const syntax::Generics& generics, const syntax::TokenStream& first, syntax::TokenStream& out);

// An error spanned on a node's tokens.
syntax::Error spanned_error(const syntax::Tokens& tokens, syntax::Str message);

}  // namespace stepforge
