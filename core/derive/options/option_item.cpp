// The option language: attribute items and the shape of one item.
#include "derive/options/option_item.h"

#include "derive/util.h"
#include "syntax/grammar.h"

namespace stepforge {

using namespace syntax;

// The result is a reference into `e` or `e` itself, so it must not outlive `e`. A group with
// nothing in `sub` is returned as it stands.
const Expr& without_invisible_groups(const Expr& e) {
    const Expr* inner = &e;
    while (inner->kind == ExprKind::Group && !inner->sub.empty()) inner = &inner->sub.front();
    return *inner;
}

// The result keeps pointers into `item`, so the expression must outlive it. The switch sets the
// shape and where the word is, and the name is then read in one place for every shape but `Other`.
Result<OptionItem> read_option_item(const Expr& item, bool negations) {
    OptionItem o;
    o.item = &item;
    switch (item.kind) {
    case ExprKind::Assign: o.kind = OptionItem::Assign; o.word = &item.sub[0]; o.value = &item.sub[1]; break;
    case ExprKind::Call: o.kind = OptionItem::Group; o.word = &item.sub[0]; break;
    case ExprKind::Path: o.kind = OptionItem::Word; o.word = &item; break;
    case ExprKind::Unary:
        // An `Other` item leaves here with a null `word` and an empty name, so callers must look
        // at `kind` before they use either.
        if (item.op != "!" || !negations) return o;
        o.kind = OptionItem::Negation;
        o.word = &item.sub[0];
        if (o.word->kind != ExprKind::Path) return spanned_error(o.word->tokens, "Expected simple identifier");
        break;
    default: return o;
    }
    auto name = expr_to_single_string(*o.word);
    // A path such as `a::b` is no single word: `a::b(x)` fails here, while `a::b = 1` fails with
    // the message below.
    if (!name && o.kind == OptionItem::Group)
        return spanned_error(o.word->tokens, "Illegal builder setting group " + to_text(o.word->tokens.stream()));
    if (!name) return spanned_error(o.word->tokens, "Expected identifier");
    o.name = std::move(*name);
    return o;
}

Error unknown_parameter(const Tokens& at, const syntax::Str& name) {
    return spanned_error(at, "Unknown parameter \"" + name + "\"");
}

Error unknown_option(const OptionItem& o) {
    switch (o.kind) {
    case OptionItem::Assign:
    case OptionItem::Word: return unknown_parameter(o.item->tokens, o.name);
    case OptionItem::Group: return spanned_error(o.word->tokens, "Illegal builder setting group name " + o.name);
    case OptionItem::Negation: return spanned_error(o.word->tokens, "Unknown setting");
    case OptionItem::Other: break;
    }
    // Only `item` is read here, because `word` is null for this shape.
    return spanned_error(o.item->tokens, "Expected (<...>=<...>)");
}

Status builder_attr_items(const Attribute& attr, Vec<Expr>& items) {
    // `apply_attributes` passes the same vector for each attribute. Without the clear, an
    // attribute that returns early below would have the previous attribute's items applied a
    // second time.
    items.clear();
    auto name = path_to_single_string(attr.path);
    if (!name || *name != "builder" || attr.args.empty()) return ok();
    TRY_ASSIGN(Expr e, parse_expr(attr.args, attr.bracket));
    // Rust reads `(a)` as a parenthesised expression but `(a, b)` and `(a,)` as tuples, so one
    // item and several arrive in different kinds.
    if (e.kind == ExprKind::Paren) {
        items.push_back(std::move(e.sub.front()));
    } else if (e.kind == ExprKind::Tuple) {
        items = std::move(e.sub);
    } else {
        return spanned_error(attr.args, "Expected (<...>)");
    }
    return ok();
}

}  // namespace stepforge
