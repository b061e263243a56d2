// Printing syntax values back to tokens. A parsed node prints its own
// tokens; a built node prints from its parts.
#pragma once

#include "ast.h"
#include "base/vec.h"
#include "output.h"
#include "token.h"

namespace syntax {

void print(const Type& t, TokenStream& out);
void print(const Path& p, TokenStream& out);
void print(const Expr& e, TokenStream& out);
void print(const Pat& p, TokenStream& out);
void print(const Ident& i, TokenStream& out);
void print(const Lifetime& l, TokenStream& out);
void print(const GenericArgument& a, TokenStream& out);
void print(const Visibility& v, TokenStream& out);
void print(const Attribute& a, TokenStream& out);
// `<`, lifetime arguments first, then the others in order, `>`; stored
// commas are kept and one is added between neighbours that have none.
void print(const AngleArgs& a, TokenStream& out);

// The renderings of a generic parameter list. All put lifetime parameters
// first; each parameter is followed by its stored comma, and a comma is
// added before a type or const parameter when the one printed before it
// has none. Each renders nothing for a list without parameters.
void print_generics_decl(const Generics& g, TokenStream& out);       // with `= default`s
void print_generics_impl(const Generics& g, TokenStream& out);       // without defaults
void print_generics_type_args(const Generics& g, TokenStream& out);  // names only
void print_where_clause(const Generics& g, TokenStream& out);        // nothing when empty
// One of those renderings of `g` with plain type parameters inserted at
// `at` in the way Punctuated::insert_each inserts them, without building
// the copy: `names` (null: none) writes them as insert_each leaves them (so
// reversed), separated by commas.
enum class GenericsForm : uint8_t { Decl, Impl, TypeArgs };
void print_generics_inserting(const Generics& g, GenericsForm form, size_t at, const Writer* names, Output& out);
void print_where_clause(const WhereClause& w, TokenStream& out);

template <class T>
TokenStream to_tokens(const T& node) {
    TokenStream ts;
    print(node, ts);
    return ts;
}

// The tokens of `e`, except that an invisible group the parser read as one
// operand (a macro_rules `$x:expr`) becomes parentheses where the grouping
// matters: rustc's parser does not keep the invisible groups a proc macro
// returns, so `$x * 2` with `$x` = `1 + 2` would read as `1 + 2 * 2`.
TokenStream print_keeping_fragment_groups(const Expr& e);

// A fully parenthesised rendering of an expression tree as text, used to
// check operator precedence: every compound operand is wrapped in ( ).
Str parenthesized(const Expr& e);

}  // namespace syntax
