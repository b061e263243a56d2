// Options inside `setter(...)`.
#include "derive/options/option_item.h"
#include "derive/options/option_rules.h"
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

namespace {

// `into` switches on `auto_into`, which `!auto_into` clears.
constexpr OptionRule<SetterSettings> kSetterRules[] = {
    value_rule("doc", &SetterSettings::doc),
    read_rule<SetterSettings>(OptionItem::Assign, "transform",
                              [](SetterSettings& r, const OptionItem& o) -> Status {
                                  TRY_ASSIGN(r.transform, parse_transform_closure(o.word->tokens.first_span(), *o.value));
                                  return ok();
                              }),
    flag_rule("skip", &SetterSettings::skip, "Illegal setting - field is already skipped"),
    flag_rule("into", &SetterSettings::auto_into, "Illegal setting - field is already calling into() on the argument"),
    flag_rule("strip_option", &SetterSettings::strip_option,
              "Illegal setting - field is already putting the argument in Some(...)"),
    flag_rule("strip_bool", &SetterSettings::strip_bool,
              "Illegal setting - field is already zero arguments setter, sets the field to true"),
    clear_rule("doc", &SetterSettings::doc),
    clear_rule("skip", &SetterSettings::skip),
    clear_rule("auto_into", &SetterSettings::auto_into),
    clear_rule("strip_option", &SetterSettings::strip_option),
    clear_rule("strip_bool", &SetterSettings::strip_bool),
};

// Inside `setter(...)` an unknown bare word has its own message, and a
// group is no option shape.
Error unknown_setter_option(const OptionItem& o) {
    if (o.kind == OptionItem::Word) return spanned_error(o.item->tokens, "Unknown setter parameter \"" + o.name + "\"");
    if (o.kind == OptionItem::Group) return spanned_error(o.item->tokens, "Expected (<...>=<...>)");
    return unknown_option(o);
}

}  // namespace

Status SetterSettings::apply_meta(const Expr& item) {
    return apply_rules(*this, item, true, kSetterRules, unknown_setter_option);
}

}  // namespace stepforge
