// Struct-level options: `#[builder(...)]` on the struct.
#include "derive/options/api_options.h"
#include "derive/options/option_item.h"
#include "derive/options/option_rules.h"
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

namespace {

// `builder_type_doc` and `build_method_doc` also switch on `doc`.
constexpr OptionRule<TypeBuilderAttr> kStructRules[] = {
    value_rule("builder_method_doc", &TypeBuilderAttr::builder_method_doc),
    read_rule<TypeBuilderAttr>(OptionItem::Assign, "builder_type_doc",
                               [](TypeBuilderAttr& r, const OptionItem& o) -> Status {
                                   // The value is dereferenced without a check, so this relies on
                                   // the rule running only for the Assign form, `builder_type_doc
                                   // = ...`, where a value is present.
                                   r.builder_type_doc = *o.value;
                                   // No rule in this table sets `doc` back to false, so `doc` and
                                   // the two options that imply it can be written in any order.
                                   r.doc = true;
                                   return ok();
                               }),
    read_rule<TypeBuilderAttr>(OptionItem::Assign, "build_method_doc",
                               [](TypeBuilderAttr& r, const OptionItem& o) -> Status {
                                   r.build_method_doc = *o.value;
                                   r.doc = true;
                                   return ok();
                               }),
    read_rule<TypeBuilderAttr>(OptionItem::Word, "doc", [](TypeBuilderAttr& r, const OptionItem&) -> Status {
        r.doc = true;
        return ok();
    }),
    read_rule<TypeBuilderAttr>(OptionItem::Group, "field_defaults", [](TypeBuilderAttr& r, const OptionItem& o) {
        // The nested options go straight into the record's own `field_defaults`, and the group's
        // Status is returned as is, so an error inside the group becomes the error of this option.
        return apply_group(r.field_defaults, o);
    }),
    read_rule<TypeBuilderAttr>(OptionItem::Group, "builder_method", [](TypeBuilderAttr& r, const OptionItem& o) {
        return apply_api_list(api_list_items(*o.item), r.builder_method, false);
    }),
    read_rule<TypeBuilderAttr>(OptionItem::Group, "builder_type", [](TypeBuilderAttr& r, const OptionItem& o) {
        return apply_api_list(api_list_items(*o.item), r.builder_type, false);
    }),
    read_rule<TypeBuilderAttr>(OptionItem::Group, "build_method", [](TypeBuilderAttr& r, const OptionItem& o) {
        // The last argument is true here but false for `builder_method` and `builder_type`, so the
        // three entries cannot share one handler unchanged.
        return apply_api_list(api_list_items(*o.item), r.build_method, true);
    }),
};

}  // namespace

Result<TypeBuilderAttr> TypeBuilderAttr::new_(const Vec<Attribute>& attrs) {
    TypeBuilderAttr record;
    // Fills the default record from the attributes; on an error TRY returns at once, so a
    // half-filled record never reaches the caller.
    TRY(apply_attributes(record, attrs, with_api_lists_braced));
    return record;
}

Status TypeBuilderAttr::apply_meta(const Expr& item) {
    // Matching is driven by the table: a new struct option needs an entry in `kStructRules`, not a
    // branch here.
    return apply_rules(*this, item, false, kStructRules, unknown_option);
}

}  // namespace stepforge
