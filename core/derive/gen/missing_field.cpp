// Per required field: a `build` that exists only while this field is the
// first required one unset, so the compiler's message names it.
#include "base/order.h"
#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

Status StructInfo::required_field_impl(const FieldInfo& field, Output& out) const {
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
    // the slots after this one are parameters all, a run of the printed
    // list. The free ones are the impl's parameters, listed last first.
    const size_t n = slots.size(), tail = syntax::min_of(slot_of(field) + 1, n);
    Vec<size_t> free_before;  // slots
    for (size_t s = 0; s < tail; ++s) {
        const FieldInfo& f = field_infos[slots[s].ordinal];
        if (f.ordinal != field.ordinal && (f.has_default() || f.ordinal > field.ordinal)) free_before.push_back(s);
    }
    const auto tuple = [&](Output& o) {
        size_t group = o.open_group(Delimiter::Parenthesis);
        for (size_t s = 0; s < tail; ++s) {
            const Slot& slot = slots[s];
            const FieldInfo& f = field_infos[slot.ordinal];
            if (f.ordinal == field.ordinal)
                o.group(Delimiter::Parenthesis, {});
            else if (!f.has_default() && f.ordinal < field.ordinal)
                o.append(slot.set);
            else
                o.append(slot.param);
            o.punct(',');
        }
        write_params(tail, n, o);
        o.close_group(group);
    };
    const auto free = [&](Output& o) {
        write_params_backwards(tail, n, o);
        for (size_t i = free_before.size(); i-- > 0;) {
            if (i + 1 < free_before.size() || tail < n) o.punct(',');
            o.append(slots[free_before[i]].param);
        }
    };
    const Writer tuple_writer(tuple), free_writer(free);
    const auto builder_args = [&](Output& o) { write_args_with(tuple_writer, o); };
    const auto impl_generics = [&](Output& o) {
        print_generics_inserting(*generics, GenericsForm::Impl, lifetime_count(),
                                 tail < n || !free_before.empty() ? &free_writer : nullptr, o);
    };
    TokenStream where_clause, error_enum, note;
    print_where_clause(*generics, where_clause);
    error_enum.ident(builder_stem + "_Error_Missing_required_field_" + strip_raw_ident_prefix(field.name->text));
    note.string_literal("Missing required field " + field.name->text);

    tpl.render(out, {
        {"deprecated_allow", deprecated_allow},
        // A converting build's result may not name the struct's lifetimes.
        {"single_use_allow", type_options.build_method.converts() ? single_use_allow : TokenStream()},
        {"error_enum", error_enum},
        {"impl_generics", Writer(impl_generics)},
        {"builder_name", to_tokens(builder_name)},
        {"builder_args", Writer(builder_args)},
        {"where_clause", where_clause},
        {"note", note},
        {"signature_head", build_signature.head},
        {"output", build_signature.output},
    });
    return ok();
}

}  // namespace stepforge
