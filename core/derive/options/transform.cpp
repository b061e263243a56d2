// Transform closures: `setter(transform = |pat: Type, ...| body)`.
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

// Checks the closure's form and keeps a copy of the whole expression. The checks run in order and
// the first failure is the only one reported.
Result<Transform> parse_transform_closure(Span span, const Expr& expression) {
    if (expression.kind != ExprKind::Closure) return spanned_error(expression.tokens, "Expected closure");
    if (expression.async_kw) return Error("Transform closure cannot be async", *expression.async_kw);
    if (expression.move_kw) return Error("Transform closure cannot be move", *expression.move_kw);
    // `|x: u32|` passes, while `|x|` fails because its pattern is not PatKind::Type. A closure
    // without parameters skips the loop and is accepted.
    for (const Pat& param : expression.params)
        if (param.kind != PatKind::Type || param.sub.empty() || !param.ty)
            return spanned_error(param.tokens, "Transform closure must explicitly declare types");
    return Transform{Expr(expression), span};  // nodes copy by construction only
}

}  // namespace stepforge
