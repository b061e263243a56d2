// The builder holds every field's value, so it builds only sized instances
// of a type parameter relaxed with `?Sized` that a field holds by value
// (not only behind a pointer): for those the builder's generics drop the
// relaxation, and `builder()` asks for `Sized` itself.
#pragma once

#include "base/box.h"
#include "base/vec.h"
#include "derive/model/field_info.h"
#include "syntax/ast.h"

namespace stepforge {

struct SizedBuilderGenerics {
    // The struct's generics without those parameters' `?Sized`, in their
    // bounds and in the where clause; without defaults when one of them
    // has one. Null when no parameter relaxed with `?Sized` is held by
    // value: the struct's generics serve.
    syntax::Box<syntax::Generics> generics;
    // `where B: Sized, ...` for those parameters, for `builder()`.
    syntax::TokenStream where_sized;
};

SizedBuilderGenerics sized_builder_generics(const syntax::Generics& generics, const syntax::Vec<FieldInfo>& fields);

}  // namespace stepforge
