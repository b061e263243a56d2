// The rules between options, and between options and the field's name.
// FieldBuilderAttr::inter_fields_conflicts and FieldInfo::post_process are
// defined with them, in check.cpp.
#pragma once

#include "derive/model/field_info.h"
#include "syntax/error.h"

namespace stepforge {

// A field named `build` (raw or not) that has a setter.
syntax::Status check_field_name(const FieldInfo& field);

}  // namespace stepforge
