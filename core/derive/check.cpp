// The rules between a field's options, and between its options and its
// name (check.h says when each runs).
#include "derive/check.h"

#include "derive/model/field_info.h"
#include "derive/options/records.h"
#include "derive/util.h"
#include "syntax/grammar.h"

namespace stepforge {

using namespace syntax;

Status FieldBuilderAttr::inter_fields_conflicts() const {
    if (setter.skip && !default_)
        return Error("#[builder(skip)] must be accompanied by default or default_code", *setter.skip);
    struct Shape {
        const char* name;
        Span span;
    };
    Vec<Shape> on;
    if (setter.transform) on.push_back({"transform", setter.transform->span});
    if (setter.strip_option) on.push_back({"strip_option", *setter.strip_option});
    if (setter.strip_bool) on.push_back({"strip_bool", *setter.strip_bool});
    if (on.size() <= 1) return ok();
    syntax::Str earlier;
    for (size_t i = 0; i + 1 < on.size(); ++i) earlier += (i ? ", " : "") + syntax::Str(on[i].name);
    Error e(syntax::Str(on.back().name) + " conflicts with " + earlier, on.back().span);
    for (size_t i = 0; i + 1 < on.size(); ++i) e.combine(Error(syntax::Str(on[i].name) + " set here", on[i].span));
    return e;
}

Result<FieldInfo> FieldInfo::post_process(FieldInfo info) {
    const auto& strip_bool = info.options.setter.strip_bool;
    if (!strip_bool) return info;
    if (info.options.default_) {
        Error e("cannot set both strip_bool and default - default is assumed to be false", *strip_bool);
        e.combine(spanned_error(info.options.default_->tokens, "default set here"));
        return e;
    }
    TokenStream f;
    f.ident("false", *strip_bool);
    TRY_ASSIGN(info.options.default_, parse_expr(f));
    return info;
}

Status check_field_name(const FieldInfo& field) {
    // Its guard would clash with the builder's own `build` methods.
    if (field.is_included() && strip_raw_ident_prefix(field.name->text) == "build")
        return Error("field name `build` conflicts with the builder's `build` method; rename the field",
                     field.name->span);
    return ok();
}

}  // namespace stepforge
