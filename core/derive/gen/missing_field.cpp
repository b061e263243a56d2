// Per required field: a `build` that exists only while this field is the
// first required one unset, so the compiler's message names it.
#include "base/order.h"
#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

Status StructInfo::required_field_impl(const FieldInfo& field, TokenStream& out) const {
    static const Template tpl(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub enum #error_enum {}
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, missing_docs, clippy::panic)]
        #deprecated_allow
        #single_use_allow
        impl #impl_generics #builder_name < #builder_args > #where_clause {
            #[deprecated(note = #note)]
            #signature_head (self, _: #error_enum) -> #output {
                panic!();
            }
        }
    )");
    if (field.has_default())
        return Error("`required_field_impl` called for optional field " + field.name->text, field.name->span);

    // This field unset, every required field before it set, the rest free:
    // the slots after this one are parameters all, a run of slot_params.
    const size_t tail = syntax::min_of(slot_of(field) + 1, slots.size());
    TokenStream tuple;
    tuple.toks.reserve(4 * tail + 4);
    size_t group = tuple.open_group(Delimiter::Parenthesis);
    Vec<const TokenStream*> added;
    for (size_t s = 0; s < tail; ++s) {
        const Slot& slot = slots[s];
        const FieldInfo& f = field_infos[slot.ordinal];
        if (f.ordinal == field.ordinal) {
            tuple.group(Delimiter::Parenthesis, {});
        } else if (!f.has_default() && f.ordinal < field.ordinal) {
            tuple.append(slot.set);
        } else {
            added.push_back(&slot.param);
            tuple.append(slot.param);
        }
        tuple.punct(',');
    }
    append_params(tail, slots.size(), tuple);
    const TokenStream tail_names = params_backwards(tail, slots.size());
    if (!tail_names.empty()) added.push_back(&tail_names);
    tuple.close_group(group);

    TokenStream builder_args, impl_generics, where_clause, error_enum, note;
    append_args_with(tuple, builder_args);
    print_generics_impl_inserting(*generics, lifetime_count(), added, impl_generics);
    print_where_clause(*generics, where_clause);
    error_enum.ident(builder_stem + "_Error_Missing_required_field_" + strip_raw_ident_prefix(field.name->text));
    note.string_literal("Missing required field " + field.name->text);

    tpl.render(out, {
        {"deprecated_allow", deprecated_allow},
        // A converting build's result may not name the struct's lifetimes.
        {"single_use_allow", type_options.build_method.converts() ? single_use_allow : TokenStream()},
        {"error_enum", error_enum},
        {"impl_generics", impl_generics},
        {"builder_name", to_tokens(builder_name)},
        {"builder_args", builder_args},
        {"where_clause", where_clause},
        {"note", note},
        {"signature_head", build_signature.head},
        {"output", build_signature.output},
    });
    return ok();
}

}  // namespace stepforge
