// The rules that tie a field's options to each other or to its name, all
// defined in check.cpp:
// - FieldBuilderAttr::inter_fields_conflicts: skip needs a default;
//   transform, strip_option and strip_bool exclude each other. Run by
//   FieldBuilderAttr::with once the field's attributes are read.
// - FieldInfo::post_process: strip_bool excludes a default and makes the
//   default `false`. Run by FieldInfo::new_.
// - check_field_name: a field with a setter is not named `build`. Run by
//   StructInfo::new_.
// A field's rules run before the next field is read, so the error reported
// is the first in field order. The rule that needs the field's type
// (strip_option on a type that is not an `Option`) is the setter
// generator's.
#pragma once

#include "derive/model/field_info.h"
#include "syntax/error.h"

namespace stepforge {

// A field named `build` (raw or not) that has a setter.
syntax::Status check_field_name(const FieldInfo& field);

}  // namespace stepforge
