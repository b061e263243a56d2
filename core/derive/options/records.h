// The option records: what `#[builder(...)]` on the struct and its fields
// says, filled by each record's `apply_meta` and read by the generators.
// The words each record takes, and in which shapes, are the table of rules
// beside its `apply_meta` (struct_options.cpp, field_options.cpp,
// setter_options.cpp; option_rules.h says what a row does): a new option
// is a member here and a row there, and a new rule between options goes
// with the others in check.cpp. An option's value is held in a Box, null
// while the option is not given: a heap cell is nothing beside the parse
// that gives the value, and a syntax::Optional of each of these types would
// be compiled for them alone.
#pragma once

#include "base/box.h"
#include "base/optional.h"
#include "base/vec.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

// A parsed `transform = |pat: Type, ...| body` closure: every parameter
// typed (a PatKind::Type, its pattern in `sub[0]`), the body in `sub[0]`.
struct Transform {
    syntax::Expr closure;
    syntax::Span span;  // the `transform` word
};

// Parses the value of `transform = ...`; `span` is the `transform` word.
syntax::Result<Transform> parse_transform_closure(syntax::Span span, const syntax::Expr& expression);

// A setter's `prefix = "..."` or `suffix = "..."`.
struct Affix {
    syntax::Str text;
    syntax::Tokens literal;  // where errors about the composed name point
};

// Options inside `setter(...)`. A flag is on when its span (the word that
// switched it on) is present.
struct SetterSettings {
    syntax::Box<syntax::Expr> doc;
    syntax::Optional<syntax::Span> skip;
    syntax::Optional<syntax::Span> auto_into;
    syntax::Optional<syntax::Span> strip_option;
    syntax::Optional<syntax::Span> strip_bool;
    syntax::Box<Transform> transform;
    syntax::Box<Affix> prefix;
    syntax::Box<Affix> suffix;
    // `strip_option(fallback = name)`: a second setter taking the `Option`;
    // only while `strip_option` is on.
    syntax::Optional<syntax::Ident> fallback;

    syntax::Status apply_meta(const syntax::Expr& item);
};

// Options of one field (also the struct's `field_defaults`).
struct FieldBuilderAttr {
    syntax::Box<syntax::Expr> default_;  // absent: the field is required
    SetterSettings setter;

    // Applies the field's `builder` attributes on top of `record`, then the
    // cross-option rules.
    static syntax::Result<FieldBuilderAttr> with(FieldBuilderAttr record, const syntax::Vec<syntax::Attribute>& attrs);
    syntax::Status apply_meta(const syntax::Expr& item);
    // The rules between the options of one field (check.cpp).
    syntax::Status inter_fields_conflicts() const;
};

// `builder_method(...)`, `builder_type(...)` or `build_method(...)`: a
// sub-option stays absent until given, and a later list replaces only the
// sub-options it gives.
struct ApiOptions {
    syntax::Optional<syntax::Ident> name;
    syntax::Box<syntax::Visibility> vis;  // its tokens carry the string's span
    // `build_method` only: a bare `into` (the word), or `into = T`.
    syntax::Optional<syntax::Span> into;
    syntax::Box<syntax::Type> into_type;

    bool converts() const { return into || into_type; }
};

// Options of the struct.
struct TypeBuilderAttr {
    bool doc = false;  // the builder type and `build()` are documented
    syntax::Box<syntax::Expr> builder_method_doc;
    syntax::Box<syntax::Expr> builder_type_doc;
    syntax::Box<syntax::Expr> build_method_doc;
    FieldBuilderAttr field_defaults;
    ApiOptions builder_method;
    ApiOptions builder_type;
    ApiOptions build_method;

    static syntax::Result<TypeBuilderAttr> new_(const syntax::Vec<syntax::Attribute>& attrs);
    syntax::Status apply_meta(const syntax::Expr& item);
};

}  // namespace stepforge
