// Small type and generics operations.
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

// A default Type has kind Tuple and no elements, which is `()`.
Type empty_type() { return Type{}; }

Type empty_type_tuple() { return Type{}; }

Type type_tuple(Vec<Type> types) {
    Type t;
    t.kind = TypeKind::Tuple;
    t.elems = std::move(types);
    return t;
}

// The identifier becomes the only segment of a path without arguments. `tokens` stays empty, so
// the type prints from its parts.
Type ident_to_type(Ident ident) {
    Type t;
    t.kind = TypeKind::Path;
    t.path.segments.emplace_back();
    t.path.segments.back().ident = std::move(ident);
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

// `foo` gives "foo", while `::foo`, `a::b` and `foo<T>` give nullopt. A raw identifier keeps its
// prefix: `r#type` gives "r#type", and dropping it is left to strip_raw_ident_prefix.
syntax::Optional<syntax::Str> path_to_single_string(const Path& path) {
    if (path.leading_colon || path.segments.size() != 1) return syntax::nullopt;
    const PathSegment& seg = path.segments.front();
    if (seg.args_kind != PathArgsKind::None) return syntax::nullopt;
    return seg.ident.text;
}

syntax::Optional<syntax::Str> expr_to_single_string(const Expr& expr) {
    // `<T>::name` is no plain name: the `::` after the qualified self counts
    // as the path's leading `::` (and `<T as Tr>::name` has Tr's segments).
    if (expr.kind != ExprKind::Path || expr.qself) return syntax::nullopt;
    return path_to_single_string(expr.path);
}

syntax::Str strip_raw_ident_prefix(syntax::Str text) {
    // Searching backwards from position 0 can match only at the start, so "r#type" becomes "type"
    // and an `r#` further in is left alone.
    if (text.rfind("r#", 0) == 0) text.erase(0, 2);
    return text;
}

AngleArgs type_position_args(const Generics& generics) {
    AngleArgs args;
    const auto& params = generics.params.items;
    if (params.empty()) return args;
    args.lt = generics.lt.value_or(Span::call_site());
    args.gt = generics.gt.value_or(Span::call_site());
    // Every argument's tokens in one buffer, which the arguments view (as
    // parsed ones would; a type argument's parsed type is left out, since
    // only its tokens are printed).
    TokenStream names;
    struct Written {
        bool lifetime;
        uint32_t begin, end;
        syntax::Optional<Span> comma;
    };
    // Only offsets are recorded while `names` is still growing; the views are made after it has
    // moved into its buffer.
    Vec<Written> written;
    written.reserve(params.size());
    // Pass 0 takes the lifetimes and pass 1 the type and const parameters, each in declared order,
    // so `<T, 'a, N>` is listed as 'a, T, N.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& item : params) {
            const GenericParam& p = item.value;
            bool lifetime = p.kind == GenericParamKind::Lifetime;
            if (lifetime != (pass == 0)) continue;
            // A lifetime takes two tokens, the quote and the name, and other parameters take one.
            // For `<'a, T>` the ranges are [0, 2) and [2, 3). Commas are kept beside the ranges,
            // not in the buffer.
            uint32_t begin = static_cast<uint32_t>(names.size());
            if (lifetime) names.punct('\'', Spacing::Joint, p.apostrophe);
            names.ident(p.ident.text, p.ident.span);
            written.push_back({lifetime, begin, static_cast<uint32_t>(names.size()), item.comma});
        }
    }
    const Tokens all = Tokens::own(std::move(names));
    for (size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        GenericArgument arg;
        // A const parameter also becomes a Type argument, because a bare `N` in type position
        // parses as a type.
        arg.kind = w.lifetime ? GenericArgKind::Lifetime : GenericArgKind::Type;
        arg.tokens = Tokens(all);
        arg.tokens.begin = w.begin;
        arg.tokens.end = w.end;
        syntax::Optional<Span> comma = w.comma;
        // Reordering can separate a comma from its place: in `<T, 'a>` the lifetime now comes
        // first and gets a call-site comma, while T, now last, keeps its own as a trailing comma.
        if (!comma && i + 1 < written.size()) comma = Span::call_site();
        args.args.items.push_back({std::move(arg), comma});
    }
    return args;
}

// Writes the tokens in three parts: lifetimes, `first`, then the other parameters. `<'a, T>` with
// `first` X prints `<'a, X, T>`.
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
    const auto argument = [&](const GenericParam& p, syntax::Optional<Span> comma) {
        if (p.kind == GenericParamKind::Lifetime) out.punct('\'', Spacing::Joint, p.apostrophe);
        out.ident(p.ident.text, p.ident.span);
        ++printed;
        // `printed` counts over both loops, so a lifetime that is followed by a type parameter
        // already gets its comma here.
        if (!comma && printed < params.size()) comma = Span::call_site();
        if (comma) out.punct(',', Spacing::Alone, *comma);
        pending = !comma;
    };
    for (const auto& item : params)
        if (item.value.kind == GenericParamKind::Lifetime) argument(item.value, item.comma);
    // Needed only when every parameter is a lifetime and the last has no comma: `<'a>` with X
    // prints `<'a, X,>`. With no lifetimes `pending` is still false, so no stray comma appears
    // before `first`.
    if (pending) out.punct(',');
    out.append(first);
    out.punct(',');
    for (const auto& item : params)
        if (item.value.kind != GenericParamKind::Lifetime) argument(item.value, item.comma);
    out.punct('>', Spacing::Alone, generics.gt.value_or(Span::call_site()));
}

Error spanned_error(const Tokens& tokens, syntax::Str message) {
    // The error runs from the first token tree to the last; for an empty view both ends are the
    // call site.
    return Error(std::move(message), tokens.first_span(), tokens.last_span());
}

}  // namespace stepforge
