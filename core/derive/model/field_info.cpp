// The field model.
#include "derive/model/field_info.h"

#include "derive/util.h"

namespace stepforge {

using namespace syntax;

// Builds one field's model, pointing into the parsed field for its name and type, so that field
// must outlive the result. Options are read before the setter's name, which is composed from their
// prefix and suffix, and the first failing step ends the build with its error. The accessors below
// then derive syntax from the slot parameter and the field type.
Result<FieldInfo> FieldInfo::new_(size_t ordinal, const Field& field, FieldBuilderAttr field_defaults) {
    if (!field.ident) return spanned_error(field.tokens, "Nameless field in struct");
    FieldInfo info;
    info.ordinal = ordinal;
    info.name = &*field.ident;
    info.slot_param = Ident{"__" + strip_raw_ident_prefix(field.ident->text), Span::call_site()};
    info.field_type = &field.ty;
    TRY_ASSIGN(info.options, FieldBuilderAttr::with(std::move(field_defaults), field.attrs));
    TRY(info.compose_setter_name());
    TRY_ASSIGN(info, post_process(std::move(info)));
    TRY(info.check_sized_type());
    return info;
}

Type FieldInfo::type_ident() const { return ident_to_type(slot_param); }

GenericParam FieldInfo::generic_ty_param() const {
    GenericParam p;
    p.kind = GenericParamKind::Type;
    p.ident = slot_param;
    return p;
}

Type FieldInfo::tuplized_type_ty_param() const { return type_tuple({*field_type}); }

// Judged by spelling alone: `std::option::Option<u8>` gives `u8`, while a type alias for it gives
// null. The pointer returned leads into the parsed type.
const Type* FieldInfo::type_from_inside_option() const {
    const Type& t = *field_type;
    if (t.kind != TypeKind::Path || t.qself || t.path.segments.empty()) return nullptr;
    const PathSegment& last = t.path.segments.back();
    if (last.ident.text != "Option" || last.args_kind != PathArgsKind::Angle) return nullptr;
    if (last.angle.args.empty()) return nullptr;
    const GenericArgument& first = last.angle.args.items.front().value;
    if (first.kind != GenericArgKind::Type || !first.ty) return nullptr;
    return first.ty.get();
}

}  // namespace stepforge
