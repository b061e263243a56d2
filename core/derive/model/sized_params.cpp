// The type parameters relaxed with `?Sized` that the builder must hold by
// value, and the builder's generics without their relaxation.
#include "derive/model/sized_params.h"

#include "base/str_view.h"

namespace stepforge {

using namespace syntax;

namespace {

// The end of the `?Sized` bound (`?` and a path ending in `Sized`) that
// starts at t[i], or i when there is none there.
size_t sized_relaxation_end(const Vec<Token>& t, size_t i) {
    if (i >= t.size() || !t[i].is_punct('?')) return i;
    size_t j = i + 1;
    bool sized = false;
    while (j < t.size() && (t[j].is_ident() || t[j].is_punct(':'))) {
        sized = t[j].is_ident("Sized");
        ++j;
    }
    return sized ? j : i;
}

// The top-level `?Sized` bounds in bounds[from, end) removed, each with
// its following `+`, or else its preceding one.
void drop_sized_relaxations(TokenStream& bounds, size_t from) {
    const Vec<Token>& t = bounds.toks;
    TokenStream kept;
    kept.append(t.data(), t.data() + from);
    bool plus_last = false;  // the last tree kept is a `+`
    for (size_t i = from; i < t.size();) {
        size_t end = sized_relaxation_end(t, i);
        if (end == i) {
            size_t next = t[i].tree_end(i);
            kept.append(t.data() + i, t.data() + next);
            plus_last = t[i].is_punct('+');
            i = next;
            continue;
        }
        if (end < t.size() && t[end].is_punct('+'))
            ++end;
        else if (plus_last)
            kept.toks.pop_back();
        plus_last = false;
        i = end;
    }
    bounds = std::move(kept);
}

bool has_sized_relaxation(const Vec<Token>& t, size_t from) {
    for (size_t i = from; i < t.size(); i = t[i].tree_end(i))
        if (sized_relaxation_end(t, i) != i) return true;
    return false;
}

// The name of a where predicate `Name: bounds` on a plain name, whose
// bounds start at its third token; empty for any other predicate.
syntax::StrView predicate_subject(const Vec<Token>& t) {
    if (t.size() < 3 || !t[0].is_ident() || !t[1].is_punct(':') || t[1].joint()) return {};
    return syntax::StrView(t[0].text);
}

// The pointers that hold their referent outside the value, whose size does
// not depend on it.
bool is_pointer(syntax::StrView name) {
    static constexpr syntax::StrView pointers[] = {"Box", "Rc", "Arc", "Weak", "NonNull", "PhantomData", "Cow"};
    for (syntax::StrView p : pointers)
        if (name == p) return true;
    return false;
}

bool mentions(const Tokens& tokens, syntax::StrView name) {
    for (const Token* k = tokens.data_begin(); k && k < tokens.data_end(); ++k)
        if (k->is_ident() && syntax::StrView(k->text) == name) return true;
    return false;
}

// Whether a value of type `t` holds a value of the type parameter `name`:
// `name` itself, or inside anything but a pointer. A projection
// (`<T as Tr>::X`, `T::X`), a function pointer or a trait object holds none.
bool holds_by_value(const Type& t, syntax::StrView name) {
    switch (t.kind) {
        case TypeKind::Reference:
        case TypeKind::Ptr:
        case TypeKind::BareFn:
        case TypeKind::TraitObject:
        case TypeKind::ImplTrait:
        case TypeKind::Never:
        case TypeKind::Infer:
            return false;
        case TypeKind::Macro:
            return mentions(t.tokens, name);
        case TypeKind::Path: {
            const Vec<PathSegment>& segs = t.path.segments;
            if (t.qself || segs.empty()) return false;
            if (syntax::StrView(segs[0].ident.text) == name && !t.path.leading_colon)
                return segs.size() == 1 && segs[0].args_kind == PathArgsKind::None;
            if (is_pointer(segs.back().ident.text)) return false;
            for (const PathSegment& seg : segs)
                for (const auto& arg : seg.angle.args.items) {
                    const GenericArgument& a = arg.value;
                    if (a.kind == GenericArgKind::Type && a.ty ? holds_by_value(*a.ty, name)
                                                               : a.kind != GenericArgKind::Lifetime && mentions(a.tokens, name))
                        return true;
                }
            return false;
        }
        default:
            for (const Type& e : t.elems)
                if (holds_by_value(e, name)) return true;
            return false;
    }
}

}  // namespace

SizedBuilderGenerics sized_builder_generics(const Generics& generics, const Vec<FieldInfo>& fields) {
    auto held = [&](syntax::StrView name) {
        for (const FieldInfo& f : fields)
            if (holds_by_value(*f.field_type, name)) return true;
        return false;
    };
    auto relaxed_in_where = [&](syntax::StrView name) {
        if (!generics.where_clause) return false;
        for (const auto& pred : generics.where_clause->predicates.items)
            if (predicate_subject(pred.value.tokens.toks) == name && has_sized_relaxation(pred.value.tokens.toks, 2))
                return true;
        return false;
    };
    const auto& params = generics.params.items;
    Vec<size_t> sized;  // the parameters', by index
    for (size_t i = 0; i < params.size(); ++i) {
        const GenericParam& p = params[i].value;
        if (p.kind != GenericParamKind::Type) continue;
        if ((has_sized_relaxation(p.bounds.toks, 0) || relaxed_in_where(p.ident.text)) && held(p.ident.text))
            sized.push_back(i);
    }
    if (sized.empty()) return {};

    auto is_sized = [&](syntax::StrView name) {
        for (size_t s : sized)
            if (params[s].value.ident.text == name) return true;
        return false;
    };
    SizedBuilderGenerics out{Box<Generics>(generics), {}};
    Generics& changed = *out.generics;
    bool sized_default = false;
    for (auto& item : changed.params.items) {
        GenericParam& p = item.value;
        if (p.kind != GenericParamKind::Type || !is_sized(p.ident.text)) continue;
        drop_sized_relaxations(p.bounds, 0);
        sized_default = sized_default || p.eq;
    }
    // Such a parameter's default may be unsized (`B: ?Sized = [u8]`), and
    // a default kept before one dropped would no longer trail: the builder
    // is declared without defaults then.
    if (sized_default)
        for (auto& item : changed.params.items) {
            item.value.eq.reset();
            item.value.default_value = TokenStream();
        }
    if (changed.where_clause) {
        // A predicate left without bounds goes.
        Punctuated<WherePredicate> kept;
        for (auto& pred : changed.where_clause->predicates.items) {
            TokenStream& t = pred.value.tokens;
            syntax::StrView subject = predicate_subject(t.toks);
            if (!subject.empty() && is_sized(subject)) {
                drop_sized_relaxations(t, 2);
                if (t.size() == 2) continue;
            }
            kept.items.push_back(std::move(pred));
        }
        changed.where_clause->predicates = std::move(kept);
    }
    out.where_sized.ident("where");
    for (size_t i = 0; i < sized.size(); ++i) {
        if (i) out.where_sized.punct(',');
        out.where_sized.ident(params[sized[i]].value.ident.text);
        out.where_sized.punct(':');
        out.where_sized.ident("Sized");
    }
    return out;
}

}  // namespace stepforge
