// Entry and driver: parse the item, reject unsupported shapes, build the
// model, run the generators in their fixed order into one stream.
#include "derive/expand.h"

#include "derive/model/struct_info.h"
#include "derive/util.h"
#include "syntax/grammar.h"

namespace stepforge {

using namespace syntax;

Status impl_my_derive(const DeriveInput& item, Output& out) {
    const char* rejected = nullptr;
    if (item.data == DataKind::Enum) rejected = "Stepforge is not supported for enums";
    if (item.data == DataKind::Union) rejected = "Stepforge is not supported for unions";
    if (item.data == DataKind::Struct && item.fields.kind == FieldsKind::Unnamed)
        rejected = "Stepforge is not supported for tuple structs";
    if (item.data == DataKind::Struct && item.fields.kind == FieldsKind::Unit)
        rejected = "Stepforge is not supported for unit structs";
    if (rejected) return spanned_error(item.tokens, rejected);

    TRY_ASSIGN(StructInfo info, StructInfo::new_(item, item.fields.fields));
    // The output grows with the square of the included fields (each setter
    // moves every field by name): reserving it up front saves the
    // reallocations, which otherwise cost more than writing it.
    size_t n = info.slots.size();
    out.reserve(4 * n * n + 100 * n + 200, 16 * n * n + 1000 * n + 2000);
    TRY(info.builder_creation_impl(out));
    TRY(info.conversion_helper_impl(out));
    for (const FieldInfo& f : info.included_fields()) TRY(info.field_impl(f, out));
    for (const FieldInfo& f : info.included_fields())
        if (!f.has_default()) TRY(info.required_field_impl(f, out));
    info.build_method_impl(out);
    return ok();
}

Output derive_stepforge(TokenStream input) {
    Output out;
    auto item = parse_derive_input(Buffer::make(std::move(input.toks)));
    if (!item) {
        out.append(item.error().to_compile_error());
        return out;
    }
    if (Status done = impl_my_derive(*item, out); !done) {
        out = Output();
        out.append(done.error().to_compile_error());
    }
    return out;
}

}  // namespace stepforge
