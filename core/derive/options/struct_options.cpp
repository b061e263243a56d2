// Struct-level options: `#[builder(...)]` on the struct.
#include "derive/options/option_item.h"
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

Result<TypeBuilderAttr> TypeBuilderAttr::new_(const Vec<Attribute>& attrs) {
    TypeBuilderAttr record;
    Vec<Expr> items;
    for (const Attribute& attr : attrs) {
        TRY(builder_attr_items(attr, items));
        for (const Expr& item : items) TRY(record.apply_meta(item));
    }
    return record;
}

Status TypeBuilderAttr::apply_meta(const Expr& written) {
    const Expr& item = without_invisible_groups(written);
    TRY_ASSIGN(OptionItem o, read_option_item(item, false));
    switch (o.kind) {
    case OptionItem::Assign:
        if (o.name == "builder_method_doc") {
            builder_method_doc = *o.value;
        } else if (o.name == "builder_type_doc") {
            builder_type_doc = *o.value;
            doc = true;
        } else if (o.name == "build_method_doc") {
            build_method_doc = *o.value;
            doc = true;
        } else {
            return unknown_parameter(item.tokens, o.name);
        }
        return ok();
    case OptionItem::Group:
        if (o.name != "field_defaults")
            return spanned_error(o.word->tokens, "Illegal builder setting group name " + o.name);
        for (size_t i = 1; i < item.sub.size(); ++i) TRY(field_defaults.apply_meta(item.sub[i]));
        return ok();
    case OptionItem::Word:
        if (o.name != "doc") return unknown_parameter(item.tokens, o.name);
        doc = true;
        return ok();
    case OptionItem::Negation:
    case OptionItem::Other: break;
    }
    return spanned_error(item.tokens, "Expected (<...>=<...>)");
}

}  // namespace stepforge
