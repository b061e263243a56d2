/*
 * Builds small syntax nodes for the generators and reads names and option lists for the attribute
 * parsers. An attribute goes through builder_attr_items to become a list of expressions, whose
 * names are then read with expr_to_single_string. Failures are returned as errors spanning the
 * offending tokens. No state is kept between calls.
 */
#include "util.h"

namespace stepforge {

using namespace syntax;

Type empty_type() { return Type{}; }

Type empty_type_tuple() { return Type{}; }

Type type_tuple(std::vector<Type> types) {
    Type t;
    t.kind = TypeKind::Tuple;
    t.elems = std::move(types);
    return t;
}

Type ident_to_type(Ident ident) {
    Type t;
    t.kind = TypeKind::Path;
    t.path.segments.push_back(PathSegment{std::move(ident), PathArgsKind::None, {}, {}});
    return t;
}

GenericArgument type_argument(Type ty) {
    GenericArgument a;
    a.kind = GenericArgKind::Type;
    a.ty = Box<Type>(std::move(ty));
    return a;
}

Punctuated<GenericArgument> make_punctuated_single(GenericArgument arg) {
    Punctuated<GenericArgument> list;
    list.push(std::move(arg));
    return list;
}

// Gives a name only for a lone plain segment: `default` passes, while `::default`, `a::b` and
// `Vec<T>` give nullopt.
std::optional<std::string> path_to_single_string(const Path& path) {
    if (path.leading_colon || path.segments.size() != 1) return std::nullopt;
    const PathSegment& seg = path.segments.front();
    if (seg.args_kind != PathArgsKind::None) return std::nullopt;
    return seg.ident.text;
}

std::optional<std::string> expr_to_single_string(const Expr& expr) {
    if (expr.kind != ExprKind::Path) return std::nullopt;
    return path_to_single_string(expr.path);
}

std::string strip_raw_ident_prefix(std::string text) {
    if (text.rfind("r#", 0) == 0) text.erase(0, 2);
    return text;
}

Error spanned_error(const Tokens& tokens, std::string message) {
    return Error(std::move(message), tokens.first_span(), tokens.last_span());
}

// Success with an empty list means there is nothing to apply: another attribute, or `builder`
// without arguments.
Status builder_attr_items(const Attribute& attr, std::vector<Expr>& items) {
    items.clear();
    auto name = path_to_single_string(attr.path);
    if (!name || *name != "builder" || attr.args.empty()) return ok();
    // The arguments are parsed as one expression, so `(default)` arrives as Paren with one item
    // and `(default, setter(into))` as a Tuple of two.
    TRY_ASSIGN(Expr e, parse_expr(attr.args, attr.bracket));
    if (e.kind == ExprKind::Paren) {
        items.push_back(std::move(e.sub.front()));
    } else if (e.kind == ExprKind::Tuple) {
        items = std::move(e.sub);
    } else {
        return spanned_error(attr.args, "Expected (<...>)");
    }
    return ok();
}

void print_args_joined(const std::vector<TokenStream>& args, TokenStream& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out.punct(',');
        out.append(args[i]);
    }
}

}  // namespace stepforge
