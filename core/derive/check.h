// The rules that tie a field's options to each other or to its name, all
// defined in check.cpp:
// - FieldBuilderAttr::inter_fields_conflicts: skip needs a default;
//   transform, strip_option and strip_bool exclude each other. Run by
//   FieldBuilderAttr::with once the field's attributes are read.
// - FieldInfo::compose_setter_name: a prefix and suffix make an identifier
//   with the field's name. Run by FieldInfo::new_.
// - FieldInfo::post_process: strip_bool excludes a default and makes the
//   default `false`. Run by FieldInfo::new_.
// - FieldInfo::check_sized_type: the field's type is not plainly unsized.
//   Run by FieldInfo::new_ after the rules above, so a field's option
//   errors come before its type's.
// - check_setter_names: a setter or fallback is not named like the build
//   method, nor like another setter or fallback. Run by StructInfo::new_.
// A field's rules run before the next field is read, so the error reported
// is the first in field order. The rule that needs the field's type
// (strip_option on a type that is not an `Option`) is the setter
// generator's.
#pragma once

#include "derive/model/field_info.h"
#include "syntax/error.h"

namespace stepforge {

// A field's setter and fallback names against the build method's and those
// of the fields before it: an included field's setter named like the build
// method (raw or not), or two setters of one name. Two plain field names
// alike are rustc's to report; `composed` says whether a field before has
// a composed setter name or a fallback, and becomes true once one has.
syntax::Status check_setter_names(const FieldInfo& field, const syntax::Vec<FieldInfo>& before,
                                  const syntax::Ident& build_method, bool& composed);

}  // namespace stepforge
