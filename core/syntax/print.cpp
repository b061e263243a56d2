// Printing of types, paths, generic lists and item parts.
#include "print.h"

namespace syntax {

void print(const Ident& i, TokenStream& out) { out.ident(i.text, i.span); }

void print(const Lifetime& l, TokenStream& out) {
    out.punct('\'', Spacing::Joint, l.apostrophe);
    print(l.ident, out);
}

void print(const GenericArgument& a, TokenStream& out) {
    if (!a.tokens.empty()) return a.tokens.append_to(out);
    if (a.ty) print(*a.ty, out);
}

void print(const AngleArgs& a, TokenStream& out) {
    if (a.colon2) out.puncts("::", *a.colon2);
    out.punct('<', Spacing::Alone, a.lt);
    // Lifetimes first, then the rest in order; `pending` means the element
    // printed last has no comma of its own yet.
    bool pending = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& item : a.args.items) {
            if ((item.value.kind == GenericArgKind::Lifetime) != (pass == 0)) continue;
            if (pending) out.punct(',');
            print(item.value, out);
            pending = !item.comma;
            if (item.comma) out.punct(',', Spacing::Alone, *item.comma);
        }
    }
    out.punct('>', Spacing::Alone, a.gt);
}

void print(const Path& p, TokenStream& out) {
    if (!p.tokens.empty()) return p.tokens.append_to(out);
    if (p.leading_colon) out.puncts("::", *p.leading_colon);
    for (size_t i = 0; i < p.segments.size(); ++i) {
        if (i) out.puncts("::");
        const PathSegment& s = p.segments[i];
        print(s.ident, out);
        if (s.args_kind == PathArgsKind::Angle) print(s.angle, out);
        if (s.args_kind == PathArgsKind::Paren) s.paren.append_to(out);
    }
}

void print(const Type& t, TokenStream& out) {
    if (!t.tokens.empty()) return t.tokens.append_to(out);
    switch (t.kind) {
    case TypeKind::Tuple: {
        // Built tuples always end in a comma, so one element stays a tuple.
        size_t g = out.open_group(Delimiter::Parenthesis);
        for (const Type& e : t.elems) {
            print(e, out);
            out.punct(',');
        }
        out.close_group(g);
        return;
    }
    case TypeKind::Path: print(t.path, out); return;
    default:
        for (const Type& e : t.elems) print(e, out);
        return;
    }
}

void print(const Visibility& v, TokenStream& out) { v.tokens.append_to(out); }

void print(const Attribute& a, TokenStream& out) { a.tokens.append_to(out); }

namespace {

// Into a token stream or an Output, which write alike.
template <class Out>
void print_param(const GenericParam& p, GenericsForm form, Out& out) {
    bool lifetime = p.kind == GenericParamKind::Lifetime, is_const = p.kind == GenericParamKind::Const;
    if (form != GenericsForm::TypeArgs) out.append(p.attrs);
    if (is_const && form != GenericsForm::TypeArgs) out.ident("const", p.const_kw);
    if (lifetime) out.punct('\'', Spacing::Joint, p.apostrophe);
    out.ident(p.ident.text, p.ident.span);
    if (form == GenericsForm::TypeArgs) return;
    // A const parameter always has its type here; the others their bounds,
    // when they have any.
    if (is_const || !p.bounds.empty()) {
        out.punct(':', Spacing::Alone, p.colon.value_or(Span::call_site()));
        out.append(p.bounds);
    }
    if (form == GenericsForm::Decl && p.eq) {
        out.punct('=', Spacing::Alone, *p.eq);
        out.append(p.default_value);
    }
}

// Plain type parameters inserted by the derive, which only an Output
// takes (a token stream is never given any).
void write_inserted(const Writer& names, Output& out) { names(out); }
void write_inserted(const Writer&, TokenStream&) {}

// `g`'s parameters, with `names` (null: none) standing at index `at` as
// one more, as Punctuated::insert_each(at, ...) would place the values it
// writes: with a comma after them, except that at the end they have none
// and the parameter before them gains one.
template <class Out>
void print_params(const Generics& g, GenericsForm form, size_t at, const Writer* names, Out& out) {
    const auto& items = g.params.items;
    if (items.empty() && !names) return;
    if (at > items.size()) at = items.size();
    const bool names_last = names && at == items.size();
    out.punct('<', Spacing::Alone, g.lt.value_or(Span::call_site()));
    // `pending` means the element printed last has no comma of its own yet.
    bool pending = false;
    const auto comma = [&](syntax::Optional<Span> c) {
        pending = !c;
        if (c) out.punct(',', Spacing::Alone, *c);
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i <= items.size(); ++i) {
            if (names && pass == 1 && i == at) {
                if (pending) out.punct(',');
                write_inserted(*names, out);
                comma(names_last ? syntax::nullopt : syntax::Optional<Span>(Span::call_site()));
            }
            if (i == items.size()) break;
            const GenericParam& p = items[i].value;
            if ((p.kind == GenericParamKind::Lifetime) != (pass == 0)) continue;
            if (pending) out.punct(',');
            print_param(p, form, out);
            syntax::Optional<Span> own = items[i].comma;
            if (!own && names_last && i + 1 == items.size()) own = Span::call_site();
            comma(own);
        }
    }
    out.punct('>', Spacing::Alone, g.gt.value_or(Span::call_site()));
}

}  // namespace

void print_generics_decl(const Generics& g, TokenStream& out) { print_params(g, GenericsForm::Decl, 0, nullptr, out); }
void print_generics_impl(const Generics& g, TokenStream& out) { print_params(g, GenericsForm::Impl, 0, nullptr, out); }
void print_generics_inserting(const Generics& g, GenericsForm form, size_t at, const Writer* names, Output& out) {
    print_params(g, form, at, names, out);
}
void print_generics_type_args(const Generics& g, TokenStream& out) {
    print_params(g, GenericsForm::TypeArgs, 0, nullptr, out);
}

void print_where_clause(const WhereClause& w, TokenStream& out) {
    if (w.predicates.empty()) return;
    out.ident("where", w.where_kw);
    for (const auto& item : w.predicates.items) {
        out.append(item.value.tokens);
        if (item.comma) out.punct(',', Spacing::Alone, *item.comma);
    }
}

void print_where_clause(const Generics& g, TokenStream& out) {
    if (g.where_clause) print_where_clause(*g.where_clause, out);
}

}  // namespace syntax
