// The field model: the field's parts borrowed from the parsed item, with
// its options read.
#pragma once

#include "base/optional.h"
#include "derive/options/records.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

struct FieldInfo {
    size_t ordinal = 0;  // index among the struct's fields
    const syntax::Ident* name = nullptr;
    // A setter name composed from the prefix, the field's name without
    // `r#` and the suffix (raw when a keyword), when they give one.
    syntax::Optional<syntax::Ident> composed_setter;
    // The field's type-state parameter, `__name`, where a generic impl
    // leaves this field's slot free.
    syntax::Ident slot_param;
    const syntax::Type* field_type = nullptr;
    FieldBuilderAttr options;

    static syntax::Result<FieldInfo> new_(size_t ordinal, const syntax::Field& field, FieldBuilderAttr field_defaults);

    // The setter's name as called.
    const syntax::Ident& setter_name() const { return composed_setter ? *composed_setter : *name; }
    // Included fields have a setter and a slot in the builder's state.
    bool is_included() const { return !options.setter.skip; }
    bool has_default() const { return static_cast<bool>(options.default_); }
    // `__x` as a type.
    syntax::Type type_ident() const;
    // `__x` as a plain type parameter.
    syntax::GenericParam generic_ty_param() const;
    // `(T,)`.
    syntax::Type tuplized_type_ty_param() const;
    // The `T` of a field type written as `...::Option<T>`, else null.
    const syntax::Type* type_from_inside_option() const;

    // The rule between strip_bool and default, and strip_bool's `false`
    // default (check.cpp).
    static syntax::Result<FieldInfo> post_process(FieldInfo info);
    // `composed_setter` from the prefix and suffix, or the error that the
    // composed name is no identifier (check.cpp).
    syntax::Status compose_setter_name();
    // The error that the field's type is plainly unsized (`[T]`, `str`,
    // `dyn Trait`), which no builder can hold (check.cpp).
    syntax::Status check_sized_type() const;
};

}  // namespace stepforge
