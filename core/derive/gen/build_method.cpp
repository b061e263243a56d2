// `build()`, defined for every state in which all required fields are set.
#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

namespace {

bool is_type_param(const Generics& g, syntax::StrView name) {
    for (const auto& p : g.params.items)
        if (p.value.kind == GenericParamKind::Type && p.value.ident.text == name) return true;
    return false;
}

bool names_type_param(const Tokens& t, const Generics& g) {
    for (const Token* k = t.data_begin(); k && k < t.data_end(); ++k)
        if (k->is_ident() && is_type_param(g, k->text)) return true;
    return false;
}

// `U: 'x,` for each reference `&'x U` in `t` whose referent names one of
// the struct's type parameters. rustc infers these for the struct from its
// fields, but not for an impl whose bounds merely mention the field types:
// without them `Option<&'a T>` in the helper-trait bound fails with "the
// parameter type `T` may not live long enough".
void reference_outlives(const StructInfo& info, const Type& t, TokenStream& out) {
    const Token* k = t.tokens.data_begin();
    size_t n = t.tokens.empty() ? 0 : t.tokens.end - t.tokens.begin;
    if (t.kind == TypeKind::Reference && n >= 3 && k[1].is_punct('\'') && k[2].is_ident() && !t.elems.empty() &&
        names_type_param(t.elems[0].tokens, *info.generics)) {
        out.append(info.type_tokens(t.elems[0]));
        out.punct(':');
        out.append(k + 1, k + 3);
        out.punct(',');
    }
    for (const Type& e : t.elems) reference_outlives(info, e, out);
    if (t.qself && t.qself->ty) reference_outlives(info, *t.qself->ty, out);
    for (const PathSegment& seg : t.path.segments)
        for (const auto& arg : seg.angle.args.items)
            if (arg.value.kind == GenericArgKind::Type && arg.value.ty) reference_outlives(info, *arg.value.ty, out);
}

}  // namespace

StructInfo::BuildSignature StructInfo::make_build_signature() const {
    static const Template where_tpl("where #self_type: ::core::convert::Into<#r>");
    BuildSignature sig;
    const ApiOptions& build = type_options.build_method;
    if (build.vis)
        print(*build.vis, sig.head);
    else
        sig.head.ident("pub");
    sig.head.ident("fn");
    print(build_method_name, sig.head);
    if (!build.into) {
        sig.output = build.into_type ? type_tokens(*build.into_type) : self_type;
        return sig;
    }
    // A name none of the impls' own parameters has.
    syntax::Str r = "__R";
    auto taken = [&] {
        for (const Slot& slot : slots)
            if (field_infos[slot.ordinal].slot_param.text == r) return true;
        for (const auto& p : generics->params.items)
            if (p.value.ident.text == r) return true;
        return false;
    };
    while (taken()) r += '_';
    sig.output.ident(r);
    sig.head.punct('<');
    sig.head.append(sig.output);
    sig.head.punct('>');
    where_tpl.render(sig.where_clause, {{"self_type", self_type}, {"r", sig.output}});
    return sig;
}

void StructInfo::build_method_impl(Output& out) const {
    static const Template tpl(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        #deprecated_allow
        impl #impl_generics #builder_name #builder_args #where_clause {
            #doc_attr
            #[allow(clippy::default_trait_access)]
            #signature_head (self) -> #output #signature_where {
                let ( #destructure ) = self.fields;
                #(#lets)*
                #value
            }
        }
    )");
    static const Template doc_attr_tpl("#[doc = #doc]");
    static const Template value_tpl("#name { #(#field_list),* }");
    static const Template converted_tpl("::core::convert::Into::into(#value)");
    static const Template bound("#helper_trait<#ty>");
    static const Template take_set("let #field = #field.0;");
    // Typed: nothing else fixes the type of a skipped field before a later
    // default uses it (`default = a.len()`).
    static const Template take_default("let #field: #ty = #default;");
    static const Template take_either("let #field = #helper_trait::into_value(#field, || #default);");

    TokenStream helper_trait = to_tokens(helper_trait_name);
    // Each included field with a default is a parameter of the impl,
    // bounded by the helper trait: inserted after the lifetimes, as
    // Punctuated::insert_each leaves them (last first).
    Vec<TokenStream> defaulted;
    for (const FieldInfo& f : included_fields()) {
        if (!f.has_default()) continue;
        TokenStream p;
        print(f.slot_param, p);
        p.punct(':');
        bound.render(p, {{"helper_trait", helper_trait}, {"ty", type_tokens(*f.field_type)}});
        defaulted.push_back(std::move(p));
    }
    const auto defaulted_params = [&](Output& o) {
        for (size_t i = defaulted.size(); i-- > 0;) {
            o.append(defaulted[i]);
            if (i) o.punct(',');
        }
    };
    const Writer defaulted_writer(defaulted_params);
    const auto impl_generics = [&](Output& o) {
        print_generics_inserting(*generics, GenericsForm::Impl, lifetime_count(),
                                 defaulted.empty() ? nullptr : &defaulted_writer, o);
    };

    // Required slots set, optional ones free.
    TokenStream tuple_tokens;
    size_t group = tuple_tokens.open_group(Delimiter::Parenthesis);
    for (const Slot& slot : slots) {
        tuple_tokens.append(field_infos[slot.ordinal].has_default() ? slot.param : slot.set);
        tuple_tokens.punct(',');
    }
    tuple_tokens.close_group(group);
    TokenStream builder_args;
    print_type_args_with(*generics, tuple_tokens, builder_args);

    TokenStream doc_attr;
    if (type_options.doc) {
        TokenStream doc;
        if (type_options.build_method_doc)
            print(*type_options.build_method_doc, doc);
        else
            doc.string_literal("Finalise the builder and create its [`" + name->text + "`] instance");
        doc_attr_tpl.render(doc_attr, {{"doc", doc}});
    }

    Vec<TokenStream> lets, field_list;
    for (const FieldInfo& f : field_infos) {
        TokenStream field = to_tokens(*f.name);
        TokenStream let;
        if (!f.has_default()) {
            take_set.render(let, {{"field", field}});
        } else if (!f.is_included()) {
            take_default.render(
                let, {{"field", field}, {"ty", type_tokens(*f.field_type)}, {"default", expr_tokens(*f.options.default_)}});
        } else {
            take_either.render(let, {{"field", field},
                                     {"helper_trait", helper_trait},
                                     {"default", expr_tokens(*f.options.default_)}});
        }
        lets.push_back(std::move(let));
        field_list.push_back(std::move(field));
    }

    TokenStream value = value_tpl.render({{"name", to_tokens(*name)}, {"field_list", field_list}});
    if (type_options.build_method.converts()) value = converted_tpl.render({{"value", value}});

    TokenStream where_clause;
    print_where_clause(*generics, where_clause);
    bool type_params = false;
    for (const auto& p : generics->params.items) type_params = type_params || p.value.kind == GenericParamKind::Type;
    TokenStream outlives;
    // A converting build names the struct in its where clause or builds it
    // for another result: the bounds that the skipped fields imply are no
    // longer implied by the result type.
    const bool converts = type_options.build_method.converts();
    if (type_params)
        for (const FieldInfo& f : field_infos)
            if (f.has_default() && (f.is_included() || converts)) reference_outlives(*this, *f.field_type, outlives);
    if (!outlives.empty()) {
        if (where_clause.empty())
            where_clause.ident("where");
        else if (!where_clause.toks.back().is_punct(','))
            where_clause.punct(',');
        where_clause.append(outlives);
    }
    tpl.render(out, {
        {"deprecated_allow", deprecated_allow},
        {"impl_generics", Writer(impl_generics)},
        {"builder_name", to_tokens(builder_name)},
        {"builder_args", builder_args},
        {"where_clause", where_clause},
        {"doc_attr", doc_attr},
        {"signature_head", build_signature.head},
        {"output", build_signature.output},
        // As the setters write them, so that this list crosses as a repeat.
        {"destructure", slot_names},
        {"lets", lets},
        {"value", value},
        {"signature_where", build_signature.where_clause},
    });
}

}  // namespace stepforge
