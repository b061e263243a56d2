// Options inside `setter(...)`, and transform closures.
#include "derive/options/option_item.h"
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

namespace {

struct FlagWord {
    const char* word;  // the word that switches it on
    const char* negated;  // the word that `!` clears
    std::optional<Span> SetterSettings::*flag;
    const char* repeated;
};

const FlagWord kFlags[] = {
    {"skip", "skip", &SetterSettings::skip, "Illegal setting - field is already skipped"},
    {"into", "auto_into", &SetterSettings::auto_into,
     "Illegal setting - field is already calling into() on the argument"},
    {"strip_option", "strip_option", &SetterSettings::strip_option,
     "Illegal setting - field is already putting the argument in Some(...)"},
    {"strip_bool", "strip_bool", &SetterSettings::strip_bool,
     "Illegal setting - field is already zero arguments setter, sets the field to true"},
};

}  // namespace

Result<Transform> parse_transform_closure(Span span, const Expr& expression) {
    if (expression.kind != ExprKind::Closure) return spanned_error(expression.tokens, "Expected closure");
    if (expression.async_kw) return Error("Transform closure cannot be async", *expression.async_kw);
    if (expression.move_kw) return Error("Transform closure cannot be move", *expression.move_kw);
    Transform t;
    for (const Pat& param : expression.params) {
        if (param.kind != PatKind::Type || param.sub.empty() || !param.ty)
            return spanned_error(param.tokens, "Transform closure must explicitly declare types");
        const Pat& inner = param.sub.front();
        TransformParam typed{{}, inner, *param.ty};
        // The attributes are the parameter's tokens before its pattern.
        if (param.tokens.buf && inner.tokens.buf == param.tokens.buf && inner.tokens.begin > param.tokens.begin) {
            Tokens attrs = param.tokens;
            attrs.end = inner.tokens.begin;
            attrs.append_to(typed.attrs);
        }
        t.params.push_back(std::move(typed));
    }
    t.body = Expr(expression.sub.front());  // nodes copy by construction only
    t.span = span;
    return t;
}

Status SetterSettings::apply_meta(const Expr& written) {
    const Expr& item = without_invisible_groups(written);
    TRY_ASSIGN(OptionItem o, read_option_item(item, true));
    switch (o.kind) {
    case OptionItem::Assign: {
        if (o.name == "doc") {
            doc = *o.value;
            return ok();
        }
        if (o.name == "transform") {
            TRY_ASSIGN(transform, parse_transform_closure(o.word->tokens.first_span(), *o.value));
            return ok();
        }
        return unknown_parameter(item.tokens, o.name);
    }
    case OptionItem::Word:
        for (const FlagWord& f : kFlags) {
            if (o.name != f.word) continue;
            std::optional<Span>& flag = this->*f.flag;
            if (flag) return spanned_error(item.tokens, f.repeated);
            flag = item.tokens.first_span();
            return ok();
        }
        return spanned_error(item.tokens, "Unknown setter parameter \"" + o.name + "\"");
    case OptionItem::Negation:
        if (o.name == "doc") {
            doc.reset();
            return ok();
        }
        for (const FlagWord& f : kFlags) {
            if (o.name != f.negated) continue;
            (this->*f.flag).reset();
            return ok();
        }
        return spanned_error(o.word->tokens, "Unknown setting");
    case OptionItem::Group:
    case OptionItem::Other: break;
    }
    return spanned_error(item.tokens, "Expected (<...>=<...>)");
}

}  // namespace stepforge
