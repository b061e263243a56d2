// The field model and the field-level option records.
#pragma once

#include <optional>
#include <utility>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "base/vec.h"

namespace stepforge {

// One parameter of a transform closure. Its attributes (`#[cfg(...)]`, lint
// levels: what a function parameter takes too) go on the setter's
// parameter, so that a parameter configured away is not there either.
struct TransformParam {
    syntax::TokenStream attrs;
    syntax::Pat pat;
    syntax::Type ty;
};

// A parsed `transform = |pat: Type, ...| body` closure.
struct Transform {
    syntax::Vec<TransformParam> params;
    syntax::Expr body;
    syntax::Span span;  // the `transform` word
};

// Parses the value of `transform = ...`; `span` is the `transform` word.
syntax::Result<Transform> parse_transform_closure(syntax::Span span, const syntax::Expr& expression);

// Options inside `setter(...)`. A flag is on when its span (the word that
// switched it on) is present.
struct SetterSettings {
    std::optional<syntax::Expr> doc;
    std::optional<syntax::Span> skip;
    std::optional<syntax::Span> auto_into;
    std::optional<syntax::Span> strip_option;
    std::optional<syntax::Span> strip_bool;
    std::optional<Transform> transform;

    syntax::Status apply_meta(const syntax::Expr& item);
};

// Options of one field (also the struct's `field_defaults`).
struct FieldBuilderAttr {
    std::optional<syntax::Expr> default_;  // absent: the field is required
    SetterSettings setter;

    // Applies the field's `builder` attributes on top of `record`, then the
    // cross-option rules.
    static syntax::Result<FieldBuilderAttr> with(FieldBuilderAttr record, const syntax::Vec<syntax::Attribute>& attrs);
    syntax::Status apply_meta(const syntax::Expr& item);
    syntax::Status inter_fields_conflicts() const;
};

struct FieldInfo {
    size_t ordinal = 0;
    const syntax::Ident* name = nullptr;
    syntax::Ident slot_param;
    const syntax::Type* field_type = nullptr;
    FieldBuilderAttr options;

    static syntax::Result<FieldInfo> new_(size_t ordinal, const syntax::Field& field, FieldBuilderAttr field_defaults);

    bool is_included() const { return !options.setter.skip; }
    bool has_default() const { return options.default_.has_value(); }
    // `__x` as a type.
    syntax::Type type_ident() const;
    // `__x` as a plain type parameter.
    syntax::GenericParam generic_ty_param() const;
    // `(T,)`.
    syntax::Type tuplized_type_ty_param() const;
    // The `T` of a field type written as `...::Option<T>`, else null.
    const syntax::Type* type_from_inside_option() const;

    static syntax::Result<FieldInfo> post_process(FieldInfo info);
};

}  // namespace stepforge
