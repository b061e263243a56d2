// Reading the struct options that name the generated API:
// `builder_method(...)`, `builder_type(...)` and `build_method(...)`; and
// the names the option language takes.
#pragma once

#include "base/str_view.h"

#include "base/optional.h"
#include "derive/options/records.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

// Whether `word` names one of the three lists.
bool is_api_list(syntax::StrView word);

// Applies the items inside the parentheses of one list. `conversions` says
// whether `into` is one of its words (only in `build_method`).
syntax::Status apply_api_list(const syntax::Tokens& items, ApiOptions& record, bool conversions);

// Whether the attribute has top-level list groups; if so, `braced` is
// set to the attribute with the content of each of them put in braces
// (`build_method({ into = Arc<T> })`): what is inside a list is no
// expression, and a block parses whatever it holds.
bool with_api_lists_braced(const syntax::Attribute& attr, syntax::Attribute& braced);

// The items of a list item `word(...)`: inside its parentheses, and inside
// the braces put around them there.
syntax::Tokens api_list_items(const syntax::Expr& call);

// A name given in the option language: one plain or raw identifier, not
// `self`, `Self`, `super` or `crate`; else "expected an identifier" at it.
syntax::Result<syntax::Ident> name_value(const syntax::Expr& value);

}  // namespace stepforge
