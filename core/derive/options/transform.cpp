// Transform closures: `setter(transform = |pat: Type, ...| body)`.
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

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

}  // namespace stepforge
