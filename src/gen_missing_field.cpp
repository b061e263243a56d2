// Per required field: a `build` that exists only while this field is the
// first required one unset, so the compiler's message names it.
#include "../syntax/print.h"
#include "../syntax/quote.h"
#include "struct_info.h"
#include "util.h"

namespace stepforge {

using namespace syntax;

// For required fields a, b, c and `field` = b, the slots are: a set, b empty, c a free parameter.
// When a and b are both missing, only the impl made for a matches, because the one for b demands
// that a is set; so the impls for different fields do not overlap.
Result<TokenStream> StructInfo::required_field_impl(const FieldInfo& field) const {
    static const Template tpl(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum #error_enum {}
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs, clippy::panic)]
        impl #impl_generics #builder_name < #builder_args > #where_clause {
            #[deprecated(note = #note)]
            pub fn build(self, _: #error_enum) -> #name #ty_generics {
                panic!();
            }
        }
    )");
    // Callers must pass required fields only; leaving out an optional one is no mistake to report.
    if (field.has_default())
        return Error("`required_field_impl` called for optional field " + field.name->text, field.name->span);

    Type slots = empty_type_tuple();
    // The callback also fills `slots` as it goes, so `slots` is complete only once modify_generics
    // has returned.
    Generics extended = modify_generics([&](Generics& g) {
        // `at` stays fixed, so each new parameter lands in front of the one before: optional b and
        // d give the order d, b. That is harmless, as the slots refer to them by name.
        size_t at = g.lifetime_count();
        for (const FieldInfo& f : included_fields()) {
            if (f.ordinal == field.ordinal) {
                slots.elems.push_back(empty_type());
            } else if (!f.has_default() && f.ordinal < field.ordinal) {
                slots.elems.push_back(set_slot(f));
            } else {
                // Optional fields and later required ones may be in either state, so their
                // parameter gets no bound here.
                g.params.insert(at, f.generic_ty_param());
                slots.elems.push_back(f.type_ident());
            }
        }
    });

    std::vector<TokenStream> args = struct_args();
    // The slots follow the lifetime arguments, as Rust requires, which relies on struct_args
    // listing lifetimes first.
    args.insert(args.begin() + static_cast<std::ptrdiff_t>(lifetime_count()), to_tokens(slots));
    TokenStream builder_args, impl_generics, where_clause, ty_generics, error_enum, note;
    print_args_joined(args, builder_args);
    print_generics_impl(extended, impl_generics);
    print_where_clause(*generics, where_clause);
    print_generics_type_args(*generics, ty_generics);
    // `r#` cannot stand inside an identifier, so a field `r#type` contributes `type`. The enum has
    // no variants, so no value can be passed to this `build` and its panic is never reached.
    error_enum.ident(builder_name.text + "_Error_Missing_required_field_" + strip_raw_ident_prefix(field.name->text));
    note.string_literal("Missing required field " + field.name->text);

    return tpl.render({
        {"error_enum", error_enum},
        {"impl_generics", impl_generics},
        {"builder_name", to_tokens(builder_name)},
        {"builder_args", builder_args},
        {"where_clause", where_clause},
        {"note", note},
        {"name", to_tokens(*name)},
        {"ty_generics", ty_generics},
    });
}

}  // namespace stepforge
