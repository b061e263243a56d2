// Small type and generics operations.
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

std::optional<syntax::Str> path_to_single_string(const Path& path) {
    if (path.leading_colon || path.segments.size() != 1) return std::nullopt;
    const PathSegment& seg = path.segments.front();
    if (seg.args_kind != PathArgsKind::None) return std::nullopt;
    return seg.ident.text;
}

std::optional<syntax::Str> expr_to_single_string(const Expr& expr) {
    // `<T>::name` is no plain name: the `::` after the qualified self counts
    // as the path's leading `::` (and `<T as Tr>::name` has Tr's segments).
    if (expr.kind != ExprKind::Path || expr.qself) return std::nullopt;
    return path_to_single_string(expr.path);
}

syntax::Str strip_raw_ident_prefix(syntax::Str text) {
    if (text.rfind("r#", 0) == 0) text.erase(0, 2);
    return text;
}

void print_type_args_with(const Generics& generics, const TokenStream& first, TokenStream& out) {
    const auto& params = generics.params.items;
    if (params.empty()) {
        out.punct('<');
        out.append(first);
        out.punct('>');
        return;
    }
    out.punct('<', Spacing::Alone, generics.lt.value_or(Span::call_site()));
    // Lifetimes first; the last argument printed keeps only its own comma,
    // and `pending` says that it had none.
    size_t printed = 0;
    bool pending = false;
    const auto argument = [&](const GenericParam& p, std::optional<Span> comma) {
        if (p.kind == GenericParamKind::Lifetime) out.punct('\'', Spacing::Joint, p.apostrophe);
        out.ident(p.ident.text, p.ident.span);
        ++printed;
        if (!comma && printed < params.size()) comma = Span::call_site();
        if (comma) out.punct(',', Spacing::Alone, *comma);
        pending = !comma;
    };
    for (const auto& item : params)
        if (item.value.kind == GenericParamKind::Lifetime) argument(item.value, item.comma);
    if (pending) out.punct(',');
    out.append(first);
    out.punct(',');
    for (const auto& item : params)
        if (item.value.kind != GenericParamKind::Lifetime) argument(item.value, item.comma);
    out.punct('>', Spacing::Alone, generics.gt.value_or(Span::call_site()));
}

Error spanned_error(const Tokens& tokens, syntax::Str message) {
    return Error(std::move(message), tokens.first_span(), tokens.last_span());
}

}  // namespace stepforge
