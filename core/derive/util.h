// Small type and generics operations shared by the model, the option
// readers and the generators.
#pragma once

#include <optional>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/grammar.h"
#include "base/str.h"
#include "base/vec.h"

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
std::optional<syntax::Str> path_to_single_string(const syntax::Path& path);
std::optional<syntax::Str> expr_to_single_string(const syntax::Expr& expr);
syntax::Str strip_raw_ident_prefix(syntax::Str text);

// The struct's type-position generics (`<'a, T>`, or nothing) as an
// editable argument list; an empty rendering gives an empty `<>` list.
template <class F>
syntax::AngleArgs modify_types_generics_hack(const syntax::TokenStream& ty_generics, F&& mutation) {
    auto parsed = syntax::parse_angle_args(ty_generics);
    syntax::AngleArgs args = parsed ? std::move(parsed).value() : syntax::AngleArgs{};
    mutation(args);
    return args;
}

// The option items of a `#[builder(...)]` attribute: nothing for another
// attribute or a bare `#[builder]`; the items of `(item)` or `(a, b, ...)`;
// an error for any other argument shape.
syntax::Status builder_attr_items(const syntax::Attribute& attr, syntax::Vec<syntax::Expr>& items);

// `tokens` with every `Self` that names the deriving type replaced by
// `replacement` (spanned like the `Self` it replaces). `Self` inside a nested
// item (`fn name`, `impl`, `struct`, `enum`, `union`, `trait`, `mod`) keeps
// its own meaning there and is left alone; `expr` says whether the tokens
// are an expression or pattern (where `impl` can only start an item).
syntax::TokenStream replace_self(const syntax::TokenStream& tokens, const syntax::TokenStream& replacement, bool expr);

// The expression inside the invisible groups around `e`: what a macro's
// `$x:literal`, `$x:expr` or `$x:meta` fragment wraps an option or its
// value in. The option parsers read an item and a `default_code` string
// through them, as if written out.
const syntax::Expr& without_invisible_groups(const syntax::Expr& e);

// One option item, by its shape, with its option word read out: the left
// side of `word = value`, the callee of `word(items)`, a bare `word`, the
// operand of `!word`. A word that is not one plain identifier fails as the
// option language says ("Expected identifier"; for a group "Illegal builder
// setting group ..."; a negated non-path "Expected simple identifier").
// Without `negations` (the struct level has none) `!word` is `Other`.
struct OptionItem {
    enum Kind { Assign, Group, Word, Negation, Other } kind = Other;
    syntax::Str name;
    const syntax::Expr* word = nullptr;   // where the name was read
    const syntax::Expr* value = nullptr;  // Assign: the right side
};
syntax::Result<OptionItem> read_option_item(const syntax::Expr& item, bool negations);
// `Unknown parameter "name"`.
syntax::Error unknown_parameter(const syntax::Tokens& at, const syntax::Str& name);

// An error spanned on a node's tokens.
syntax::Error spanned_error(const syntax::Tokens& tokens, syntax::Str message);


}  // namespace stepforge
