// `build()`, defined for every state in which all required fields are set.
#include "../syntax/print.h"
#include "../syntax/quote.h"
#include "struct_info.h"
#include "util.h"

namespace stepforge {

using namespace syntax;

// Two lists drive the output: `slots` gives the builder's type tuple and the names that unpack
// `self.fields`, while `field_infos` gives one `let` and one initializer for each field of the
// struct, skipped ones included.
TokenStream StructInfo::build_method_impl() const {
    static const Template tpl(R"(
        #[allow(dead_code, non_camel_case_types, missing_docs)]
        impl #impl_generics #builder_name #builder_args #where_clause {
            #doc_attr
            #[allow(clippy::default_trait_access)]
            pub fn build(self) -> #name #ty_generics {
                let ( #(#destructure,)* ) = self.fields;
                #(#lets)*
                #name { #(#field_list),* }
            }
        }
    )");
    static const Template doc_attr_tpl("#[doc = #doc]");
    static const Template bound("#helper_trait<#ty>");
    // The new binding shadows the one from the destructuring, so later defaults see the plain
    // value under the field's name.
    static const Template take_set("let #field = #field.0;");
    // Typed: nothing else fixes the type of a skipped field before a later
    // default uses it (`default = a.len()`).
    static const Template take_default("let #field: #ty = #default;");
    // The default is passed as a closure, which leaves it to into_value whether to evaluate it,
    // and lets it read the fields bound before it.
    static const Template take_either("let #field = #helper_trait::into_value(#field, || #default);");

    TokenStream helper_trait = to_tokens(helper_trait_name);
    // Only included fields with a default get a type parameter, bounded by the helper trait so
    // that into_value can be called on the slot. Required ones appear as their concrete set type
    // and need none.
    Generics extended = modify_generics([&](Generics& g) {
        std::vector<GenericParam> added;
        for (const FieldInfo& f : included_fields()) {
            if (!f.has_default()) continue;
            GenericParam p = f.generic_ty_param();
            bound.render(p.bounds, {{"helper_trait", helper_trait}, {"ty", type_tokens(*f.field_type)}});
            added.push_back(std::move(p));
        }
        // Rust wants lifetimes before type parameters, so the new ones go in right after the
        // lifetimes.
        g.params.insert_each(g.lifetime_count(), std::move(added));
    });

    TokenStream ty_generics;
    print_generics_type_args(*generics, ty_generics);
    // Required slots set, optional ones free.
    TokenStream tuple_tokens;
    std::vector<TokenStream> destructure;
    size_t group = tuple_tokens.open_group(Delimiter::Parenthesis);
    for (const Slot& slot : slots) {
        tuple_tokens.append(field_infos[slot.ordinal].has_default() ? slot.param : slot.set);
        // The comma follows the last element too: with a single slot, `(T,)` is a tuple but `(T)`
        // is just `T` in parentheses.
        tuple_tokens.punct(',');
        destructure.push_back(slot.name);
    }
    tuple_tokens.close_group(group);
    Type tuple;
    tuple.tokens = Tokens::own(std::move(tuple_tokens));
    AngleArgs builder_args = modify_types_generics_hack(ty_generics, [&](AngleArgs& args) {
        args.args.insert(0, type_argument(std::move(tuple)));
    });

    TokenStream doc_attr;
    // With docs off, `doc_attr` stays empty and its place in the template yields nothing.
    if (type_options.doc) {
        TokenStream doc;
        if (type_options.build_method_doc)
            print(*type_options.build_method_doc, doc);
        else
            doc.string_literal("Finalise the builder and create its [`" + name->text + "`] instance");
        doc_attr_tpl.render(doc_attr, {{"doc", doc}});
    }

    std::vector<TokenStream> lets, field_list;
    // Order matters here: each default may use the fields bound before it, so the `let` lines must
    // keep the order of field_infos.
    for (const FieldInfo& f : field_infos) {
        TokenStream field = to_tokens(*f.name);
        TokenStream let;
        if (!f.has_default()) {
            take_set.render(let, {{"field", field}});
        } else if (!f.is_included()) {
            // A skipped field has no slot to read, so its default is the only source of its value.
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

    TokenStream impl_generics, where_clause;
    print_generics_impl(extended, impl_generics);
    // Taken from the struct's own generics, since the added parameters carry their bounds inline.
    print_where_clause(*generics, where_clause);
    return tpl.render({
        {"impl_generics", impl_generics},
        {"builder_name", to_tokens(builder_name)},
        {"builder_args", to_tokens(builder_args)},
        {"where_clause", where_clause},
        {"doc_attr", doc_attr},
        {"name", to_tokens(*name)},
        {"ty_generics", ty_generics},
        {"destructure", destructure},
        {"lets", lets},
        {"field_list", field_list},
    });
}

}  // namespace stepforge
