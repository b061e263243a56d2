// The rules between options, and between options and the field's name.
// FieldBuilderAttr::inter_fields_conflicts, FieldInfo::compose_setter_name
// and FieldInfo::post_process are defined with them, in check.cpp.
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
