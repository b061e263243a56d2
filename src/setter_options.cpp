// Options inside `setter(...)`, and transform closures.
#include "field_info.h"
#include "util.h"

namespace stepforge {

using namespace syntax;

namespace {

// One row per on/off setting. The member pointer lets a single loop in SetterSettings::apply_meta
// serve every row, so a new flag needs a row here and no new branch there.
struct FlagWord {
    const char* word;  // the word that switches it on
    const char* negated;  // the word that `!` clears
    std::optional<Span> SetterSettings::*flag;
    const char* repeated;
};

// The two words are the same except in the second row, where `into` switches the flag on and
// `!auto_into` clears it.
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

// `span` is the place later errors about the transform point at, such as a conflict with
// `strip_option`; the caller passes the word `transform`. A closure without parameters is accepted
// and leaves `params` empty.
Result<Transform> parse_transform_closure(Span span, const Expr& expression) {
    if (expression.kind != ExprKind::Closure) return spanned_error(expression.tokens, "Expected closure");
    if (expression.async_kw) return Error("Transform closure cannot be async", *expression.async_kw);
    if (expression.move_kw) return Error("Transform closure cannot be move", *expression.move_kw);
    Transform t;
    for (const Pat& param : expression.params) {
        // For `|x: i32|` the typed pattern holds `x` in `sub` and `i32` in `ty`; a bare `|x|` is
        // turned down here.
        if (param.kind != PatKind::Type || param.sub.empty() || !param.ty)
            return spanned_error(param.tokens, "Transform closure must explicitly declare types");
        t.params.emplace_back(param.sub.front(), *param.ty);
    }
    t.body = expression.sub.front();
    t.span = span;
    return t;
}

// Handles one argument of `setter(...)`. Values (`doc`, `transform`) may be given again and the
// last one wins, while switching on a flag that is already on is an error.
Status SetterSettings::apply_meta(const Expr& item) {
    switch (item.kind) {
    case ExprKind::Assign: {
        const Expr& left = item.sub[0];
        const Expr& right = item.sub[1];
        auto name = expr_to_single_string(left);
        if (!name) return spanned_error(left.tokens, "Expected identifier");
        if (*name == "doc") {
            doc = right;
            return ok();
        }
        if (*name == "transform") {
            TRY_ASSIGN(transform, parse_transform_closure(left.tokens.first_span(), right));
            return ok();
        }
        return spanned_error(item.tokens, "Unknown parameter \"" + *name + "\"");
    }
    case ExprKind::Path: {
        auto name = expr_to_single_string(item);
        if (!name) return spanned_error(item.tokens, "Expected identifier");
        for (const FlagWord& f : kFlags) {
            if (*name != f.word) continue;
            std::optional<Span>& flag = this->*f.flag;
            // The flag may also have been set by an earlier attribute or the starting record;
            // `!strip_option` followed by `strip_option` is fine, as the first clears it.
            if (flag) return spanned_error(item.tokens, f.repeated);
            // The word's span is stored instead of a bool, so that inter_fields_conflicts can
            // point at it.
            flag = item.tokens.first_span();
            return ok();
        }
        return spanned_error(item.tokens, "Unknown setter parameter \"" + *name + "\"");
    }
    case ExprKind::Unary:
        if (item.op == "!") {
            const Expr& operand = item.sub[0];
            if (operand.kind != ExprKind::Path) return spanned_error(operand.tokens, "Expected simple identifier");
            auto name = expr_to_single_string(operand);
            if (!name) return spanned_error(operand.tokens, "Expected identifier");
            if (*name == "doc") {
                doc.reset();
                return ok();
            }
            // Clearing a flag that is off is not an error. `transform` has no row, so `!transform`
            // ends in "Unknown setting".
            for (const FlagWord& f : kFlags) {
                if (*name != f.negated) continue;
                (this->*f.flag).reset();
                return ok();
            }
            return spanned_error(operand.tokens, "Unknown setting");
        }
        break;
    default: break;
    }
    return spanned_error(item.tokens, "Expected (<...>=<...>)");
}

}  // namespace stepforge
