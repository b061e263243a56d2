// The grammar rules, one family per file (path.cpp, type.cpp, expr.cpp,
// pat.cpp, generics.cpp, item.cpp). Rules parse from the cursor and leave it
// after what they parsed; the public entry points at the bottom also check
// that the whole input was consumed.
#pragma once

#include "ast.h"
#include "error.h"
#include "parser.h"

namespace syntax {

// ---- path.cpp -----------------------------------------------------------
enum class PathStyle : uint8_t {
    Type,  // `a::b<T>::c`, `Fn(A) -> B` (generic args without `::`)
    Expr,  // `a::b::<T>::c` (turbofish only)
    Mod,   // `a::b::c` (no generic arguments at all)
};
Result<Path> parse_path(Parser& p, PathStyle style);
// `<T as Trait>::rest` after the `<` has been seen at the cursor; fills
// qself and the path.
Status parse_qpath(Parser& p, PathStyle style, syntax::Optional<QSelf>& qself, Path& path);
Result<AngleArgs> parse_angle_args_at(Parser& p);  // at `<` or `::<`
Result<GenericArgument> parse_generic_argument_at(Parser& p);
// `for<'a, 'b>`; returns the tokens.
Result<Tokens> parse_bound_lifetimes(Parser& p);

// ---- type.cpp -----------------------------------------------------------
Result<Type> parse_type_at(Parser& p);
// A type without a top-level `+` bound list (after `&`, `*`, in `as`).
Result<Type> parse_type_no_bounds(Parser& p);
// `Bound + Bound + ...` as in `T: Bounds` and `impl Bounds`; stops before
// any token that cannot continue the list.
Result<Tokens> parse_bounds(Parser& p);
// The type after `->` in fn pointers, `Fn()` sugar and closures.
Result<Type> parse_return_type(Parser& p);

// ---- expr.cpp -----------------------------------------------------------
Result<Expr> parse_expr_at(Parser& p);
// An expression where a struct literal is not allowed (`if`, `while`,
// `match` scrutinee, `for` iterator).
Result<Expr> parse_expr_no_struct(Parser& p);
// A `{ ... }` block; statements inside stay token trees.
Result<Tokens> parse_block(Parser& p);
// Whether `e` written as a statement would end before its last token: its
// leftmost operand is an `if`, `match`, loop or block, which ends a
// statement (`unsafe { x } * 2`, `match v { .. }.len()`). As a block's tail
// such an expression needs parentheses.
bool ends_early_as_statement(const Expr& e);

// ---- pat.cpp ------------------------------------------------------------
// A pattern with top-level `|` alternatives.
Result<Pat> parse_pat_at(Parser& p);
// A pattern without top-level alternatives (closure parameters, `let`).
Result<Pat> parse_pat_single(Parser& p);

// ---- generics.cpp -------------------------------------------------------
// `<...>` at the cursor when present; the where clause is parsed separately.
Result<Generics> parse_generics_at(Parser& p);
// `where ...` at the cursor when present, up to the item body.
Status parse_where_clause_at(Parser& p, syntax::Optional<WhereClause>& out);

// ---- item.cpp -----------------------------------------------------------
Result<Vec<Attribute>> parse_outer_attrs(Parser& p);
Result<Visibility> parse_visibility(Parser& p);

// ---- Entry points (whole input must be consumed) ------------------------
// `rule` over all of `p`: its result, or "unexpected token" at a leftover.
template <class T>
Result<T> parse_all(Parser p, Result<T> (*rule)(Parser&)) {
    TRY_ASSIGN(T value, rule(p));
    TRY(p.finish());
    return value;
}

Result<DeriveInput> parse_derive_input(const TokenStream& ts);
Result<DeriveInput> parse_derive_input(Buffer buf);
Result<Expr> parse_expr(const Tokens& t, Span end_span = Span::call_site());
Result<Expr> parse_expr(const TokenStream& ts);
Result<Type> parse_type(const TokenStream& ts);
Result<Pat> parse_pat(const TokenStream& ts);
Result<WhereClause> parse_where_clause(const TokenStream& ts);
Result<GenericArgument> parse_generic_argument(const TokenStream& ts);
Result<AngleArgs> parse_angle_args(const TokenStream& ts);

}  // namespace syntax
