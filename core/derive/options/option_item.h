// The option language's building blocks: the items of a `#[builder(...)]`
// attribute, and the shape and word of one item.
#pragma once

#include "base/optional.h"
#include "base/str.h"
#include "base/vec.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

// The option items of a `#[builder(...)]` attribute: nothing for another
// attribute or a bare `#[builder]`; the items of `(item)` or `(a, b, ...)`;
// an error for any other argument shape.
syntax::Status builder_attr_items(const syntax::Attribute& attr, syntax::Vec<syntax::Expr>& items);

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
    const syntax::Expr* item = nullptr;   // the whole item
    const syntax::Expr* word = nullptr;   // where the name was read
    const syntax::Expr* value = nullptr;  // Assign: the right side
};
syntax::Result<OptionItem> read_option_item(const syntax::Expr& item, bool negations);
// `Unknown parameter "name"`.
syntax::Error unknown_parameter(const syntax::Tokens& at, const syntax::Str& name);
// The error for an item that no option of the struct or field level takes:
// an unknown word or value, group, or negation, or an item of no option
// shape.
syntax::Error unknown_option(const OptionItem& o);

}  // namespace stepforge
