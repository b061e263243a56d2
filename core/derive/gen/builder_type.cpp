// `builder()`, the builder type and its `Clone` impl.
#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

namespace {

// The generated documentation of `builder()`.
syntax::Str builder_method_text(const StructInfo& s) {
    // Each sentence of the text starts on a line of its own, indented by 20 spaces, and the text
    // ends with the same indent.
    const syntax::Str indent = "\n" + syntax::Str(20, ' ');
    syntax::Str list;
    // Skipped fields have no setter, so only included ones are listed. A required `a` and a
    // defaulted `b` give "`.a(...)`, `.b(...)`(optional)".
    for (const FieldInfo& f : s.included_fields()) {
        if (!list.empty()) list += ", ";
        list += "`." + f.setter_name().text + "(...)`";
        if (f.has_default()) list += "(optional)";
    }
    const syntax::Str& n = s.name->text;
    return indent + "Create a builder for building `" + n + "`." + indent + "On the builder, call " + list +
           " to set the values of the fields." + indent + "Finally, call `." + s.build_method_name.text +
           "()` to create the instance of `" + n + "`." + indent;
}

// A user-supplied doc is printed as the expression it was written as, not turned into a string
// first; `text` is used only when `given` is null.
TokenStream doc_value(const syntax::Box<Expr>& given, const syntax::Str& text) {
    TokenStream ts;
    if (given)
        print(*given, ts);
    else
        ts.string_literal(text);
    return ts;
}

// One marker per lifetime and type parameter, in declaration order.
TokenStream phantom_markers(const Generics& g) {
    // Rust rejects a struct with an unused lifetime or type parameter, so each needs a marker. A
    // lifetime is not a type and has to sit in a reference: `<'a, T, const N: usize>` gives
    // `PhantomData<&'a ()>, PhantomData<T>`. Const parameters may go unused and get none.
    static const Template lifetime("::core::marker::PhantomData<&#lt ()>");
    static const Template type("::core::marker::PhantomData<#ty>");
    TokenStream out;
    bool first = true;
    for (const auto& item : g.params.items) {
        const GenericParam& p = item.value;
        if (p.kind == GenericParamKind::Const) continue;
        // The comma goes before every marker but the first one written, so a const parameter,
        // wherever it stands, leaves no stray comma.
        if (!first) out.punct(',');
        first = false;
        TokenStream name;
        // The identifier is held without its apostrophe; the joint spacing makes the two tokens
        // read as one lifetime.
        if (p.kind == GenericParamKind::Lifetime) name.punct('\'', Spacing::Joint, p.apostrophe);
        print(p.ident, name);
        (p.kind == GenericParamKind::Lifetime ? lifetime : type)
            .render(out, {{"lt", name}, {"ty", name}});
    }
    return out;
}

// The builder is declared without the struct's where clause, but a
// `T: ?Sized` there relaxes T's own bound, which every impl over the
// builder relies on: carry each such `?Sized` to T's declaration.
void carry_unsized_relaxations(const Generics& struct_generics, Generics& builder) {
    if (!struct_generics.where_clause) return;
    for (const auto& pred : struct_generics.where_clause->predicates.items) {
        const Vec<Token>& t = pred.value.tokens.toks;
        // `Name : bounds` with a plain name: find its `? Sized` bound.
        if (t.size() < 4 || !t[0].is_ident() || !t[1].is_punct(':') || t[1].joint()) continue;
        // Stepping by `tree_end` passes over a bracketed group whole, so nothing inside one is
        // taken for a bound of the parameter itself.
        for (size_t i = 2; i + 1 < t.size(); i = t[i].tree_end(i)) {
            if (!t[i].is_punct('?') || !t[i + 1].is_ident("Sized")) continue;
            for (auto& item : builder.params.items) {
                GenericParam& param = item.value;
                // The kind is checked as well as the name, because a lifetime `'T` has the same
                // identifier text as a type `T`.
                if (param.kind != GenericParamKind::Type || param.ident.text != t[0].text) continue;
                // `T: Debug` becomes `T: Debug + ?Sized`; a parameter without bounds takes
                // `?Sized` alone.
                if (!param.bounds.empty()) param.bounds.punct('+');
                param.bounds.toks.push_back(t[i]);
                param.bounds.toks.push_back(t[i + 1]);
            }
        }
    }
}

}  // namespace

// Prepares every fragment first and writes to `out` only in the one render at the end. The
// generated `Clone` is spelled out rather than derived: a derive would demand `Clone` of each of
// the struct's type parameters, while this one asks it only of the `fields` tuple.
Status StructInfo::builder_creation_impl(Output& out) const {
    static const Template tpl(R"(
        #deprecated_allow
        impl #impl_generics #name #ty_generics #where_clause {
            #[doc = #builder_method_doc]
            #[allow(dead_code, clippy::default_trait_access)]
            #vis fn #builder_method() -> #builder_name #empty_state_args #sized_where {
                #builder_name {
                    fields: #empty_tuple,
                    phantom: ::core::default::Default::default(),
                }
            }
        }
        #[must_use]
        #builder_type_doc
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        #type_vis struct #builder_name #builder_generics_decl {
            fields: StepforgeFields,
            phantom: (#phantom_markers),
        }
        #single_use_allow
        impl #builder_impl_generics Clone for #builder_name #builder_ty_generics #builder_where_clause {
            #[allow(clippy::default_trait_access)]
            fn clone(&self) -> Self {
                Self {
                    fields: self.fields.clone(),
                    phantom: ::core::default::Default::default(),
                }
            }
        }
    )");

    TokenStream impl_generics, ty_generics, where_clause;
    print_generics_impl(*struct_generics, impl_generics);
    print_generics_type_args(*struct_generics, ty_generics);
    print_where_clause(*struct_generics, where_clause);

    // `((), (), ...,)`: every slot unset.
    TokenStream empty_tuple_tokens;
    // The comma after every slot matters: one field must give the one-element tuple `((),)`, as
    // `(())` is just `()`. The same tokens serve as the state type in `builder()`'s return type
    // and as the initial value of `fields`, since `()` is written alike in both places.
    size_t tuple_group = empty_tuple_tokens.open_group(Delimiter::Parenthesis);
    for ([[maybe_unused]] const FieldInfo& f : included_fields()) {
        empty_tuple_tokens.group(Delimiter::Parenthesis, {});
        empty_tuple_tokens.punct(',');
    }
    empty_tuple_tokens.close_group(tuple_group);
    TokenStream empty_state;
    print_type_args_with(*generics, empty_tuple_tokens, empty_state);

    // A custom `builder_type_doc` takes effect only when `doc` is on; otherwise the type is
    // hidden. The text on `builder()` itself does not depend on that switch.
    TokenStream builder_type_doc;
    if (!type_options.doc) {
        static const Template hidden("#[doc(hidden)]");
        hidden.render(builder_type_doc, {});
    } else {
        static const Template shown("#[doc = #text]");
        const syntax::Str& n = name->text;
        TokenStream text = doc_value(type_options.builder_type_doc, "Builder for [`" + n + "`] instances.\n\nSee [`" +
                                                                       n + "::" + builder_method_name.text +
                                                                       "()`] for more info.");
        shown.render(builder_type_doc, {{"text", text}});
    }

    // The builder's generics are the struct's with `StepforgeFields` first.
    const auto fields_param = [](Output& o) { o.ident("StepforgeFields"); };
    // Type arguments match by position, so the declaration, the impl header and the self type
    // below must all insert `StepforgeFields` at the same place.
    const Writer fields_writer(fields_param);
    // The impls keep `?Sized` in their where clause; only the declaration,
    // which has none, takes it inline.
    Generics declared = *generics;
    // The where clause is read from the original and the bounds are added to the copy, so the two
    // impl writers below still print `generics` unchanged.
    carry_unsized_relaxations(*generics, declared);
    const auto decl = [&](Output& o) {
        print_generics_inserting(declared, GenericsForm::Decl, 0, &fields_writer, o);
    };
    const auto b_impl = [&](Output& o) {
        print_generics_inserting(*generics, GenericsForm::Impl, 0, &fields_writer, o);
    };
    const auto b_ty = [&](Output& o) {
        print_generics_inserting(*generics, GenericsForm::TypeArgs, 0, &fields_writer, o);
    };

    // `StepforgeFields: Clone` first, then the struct's predicates.
    TokenStream builder_where;
    builder_where.ident("where");
    builder_where.ident("StepforgeFields");
    builder_where.punct(':');
    builder_where.ident("Clone");
    // Tracks whether the last predicate still lacks its comma, since a doubled one would not
    // parse. For `where T: A, U: B` a comma is added before `T: A`, the source's own comma follows
    // it, and nothing is added before `U: B`. A trailing comma in the source is kept.
    bool comma_owed = true;
    if (generics->where_clause) {
        for (const auto& pred : generics->where_clause->predicates.items) {
            if (comma_owed) builder_where.punct(',');
            builder_where.append(pred.value.tokens);
            comma_owed = !pred.comma;
            if (pred.comma) builder_where.punct(',', Spacing::Alone, *pred.comma);
        }
    }

    tpl.render(out, {
        {"deprecated_allow", deprecated_allow},
        {"single_use_allow", single_use_allow},
        {"impl_generics", impl_generics},
        {"name", to_tokens(*name)},
        {"ty_generics", ty_generics},
        {"where_clause", where_clause},
        {"builder_method_doc", doc_value(type_options.builder_method_doc, builder_method_text(*this))},
        {"vis", builder_method_vis},
        {"builder_method", to_tokens(builder_method_name)},
        {"type_vis", builder_type_vis},
        {"builder_name", to_tokens(builder_name)},
        {"empty_state_args", empty_state},
        {"empty_tuple", empty_tuple_tokens},
        {"sized_where", sized_where},
        {"builder_type_doc", builder_type_doc},
        {"builder_generics_decl", Writer(decl)},
        {"phantom_markers", phantom_markers(*generics)},
        {"builder_impl_generics", Writer(b_impl)},
        {"builder_ty_generics", Writer(b_ty)},
        {"builder_where_clause", builder_where},
    });
    return ok();
}

}  // namespace stepforge
