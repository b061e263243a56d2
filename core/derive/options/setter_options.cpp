// Options inside `setter(...)`.
#include "derive/options/api_options.h"
#include "derive/options/option_item.h"
#include "derive/options/option_rules.h"
#include "derive/options/records.h"
#include "derive/util.h"

namespace stepforge {

using namespace syntax;

namespace {

// Shared by the bare word's row and the group reader, so `strip_option` given twice fails with the
// same text in either shape and either order.
constexpr const char* kStripOptionRepeated = "Illegal setting - field is already putting the argument in Some(...)";

// `prefix = "..."` and `suffix = "..."`.
Result<Affix> affix_value(const Expr& written) {
    // The value is read inside the invisible groups, and `literal` keeps those inner tokens, while
    // the error below points at the value as written.
    const Expr& value = without_invisible_groups(written);
    syntax::Optional<syntax::Str> text;
    if (value.kind == ExprKind::Lit && !value.tokens.empty()) text = string_literal_value(value.tokens.data_begin()->text);
    if (!text) return spanned_error(written.tokens, "expected a string");
    return Affix{std::move(*text), value.tokens};
}

// `strip_option(...)` is `strip_option` with its items: `fallback = name`,
// at most once.
Status read_strip_option_group(SetterSettings& r, const OptionItem& group) {
    // Tested before the items are read, so after a bare `strip_option` the group fails whatever it
    // holds. A `!strip_option` in between resets the flag and lets the group through.
    if (r.strip_option) return spanned_error(group.word->tokens, kStripOptionRepeated);
    // Collected in a local and stored only after the whole loop, so a bad item leaves the record
    // as it was.
    syntax::Optional<Ident> fallback;
    const Vec<Expr>& sub = group.item->sub;
    // `sub[0]` is the callee, the word `strip_option` itself, so the items start at 1. With no
    // items the loop does nothing and the group acts like the bare word.
    for (size_t i = 1; i < sub.size(); ++i) {
        // Negations are off here, so `!fallback` comes back as `Other` and ends in the shape error
        // of the last branch.
        TRY_ASSIGN(OptionItem o, read_option_item(without_invisible_groups(sub[i]), false));
        if (o.kind == OptionItem::Assign && o.name == "fallback") {
            if (fallback) return spanned_error(o.item->tokens, "duplicate `fallback`");
            TRY_ASSIGN(fallback, name_value(*o.value));
        } else if (o.kind == OptionItem::Assign || o.kind == OptionItem::Word) {
            // A bare `fallback` lands here too, because the word is known only as an assignment:
            // it fails with `Unknown parameter "fallback"`.
            return unknown_parameter(o.item->tokens, o.name);
        } else {
            return spanned_error(o.item->tokens, "Expected (<...>=<...>)");
        }
    }
    // The flag and the fallback are set together, which keeps the rule that a fallback is present
    // only while `strip_option` is on.
    r.strip_option = group.word->tokens.first_span();
    r.fallback = std::move(fallback);
    return ok();
}

// `into` switches on `auto_into`, which `!auto_into` clears; `!strip_option`
// clears a fallback too.
constexpr OptionRule<SetterSettings> kSetterRules[] = {
    value_rule("doc", &SetterSettings::doc),
    read_rule<SetterSettings>(OptionItem::Assign, "transform",
                              [](SetterSettings& r, const OptionItem& o) -> Status {
                                  // The word's span goes along with the closure. Unlike a flag,
                                  // `transform` may be given again, and the later closure replaces
                                  // the earlier one.
                                  TRY_ASSIGN(r.transform, parse_transform_closure(o.word->tokens.first_span(), *o.value));
                                  return ok();
                              }),
    flag_rule("skip", &SetterSettings::skip, "Illegal setting - field is already skipped"),
    flag_rule("into", &SetterSettings::auto_into, "Illegal setting - field is already calling into() on the argument"),
    flag_rule("strip_option", &SetterSettings::strip_option, kStripOptionRepeated),
    flag_rule("strip_bool", &SetterSettings::strip_bool,
              "Illegal setting - field is already zero arguments setter, sets the field to true"),
    clear_rule("doc", &SetterSettings::doc),
    clear_rule("skip", &SetterSettings::skip),
    clear_rule("auto_into", &SetterSettings::auto_into),
    read_rule<SetterSettings>(OptionItem::Negation, "strip_option",
                              [](SetterSettings& r, const OptionItem&) -> Status {
                                  // A `clear_rule` row names a single member, and two have to be
                                  // reset here, so this row has its own reading. Resetting them
                                  // when they are already absent is no error.
                                  r.strip_option.reset();
                                  r.fallback.reset();
                                  return ok();
                              }),
    clear_rule("strip_bool", &SetterSettings::strip_bool),
    read_rule<SetterSettings>(OptionItem::Group, "strip_option", read_strip_option_group),
    read_rule<SetterSettings>(OptionItem::Assign, "prefix",
                              [](SetterSettings& r, const OptionItem& o) -> Status {
                                  // Nothing tests for an earlier prefix, so with `prefix = "a",
                                  // prefix = "b"` the second one stays.
                                  TRY_ASSIGN(r.prefix, affix_value(*o.value));
                                  return ok();
                              }),
    read_rule<SetterSettings>(OptionItem::Assign, "suffix",
                              [](SetterSettings& r, const OptionItem& o) -> Status {
                                  TRY_ASSIGN(r.suffix, affix_value(*o.value));
                                  return ok();
                              }),
    read_rule<SetterSettings>(OptionItem::Negation, "prefix",
                              [](SetterSettings& r, const OptionItem&) -> Status {
                                  // The `clear_rule` overloads take a span flag or a boxed `Expr`.
                                  // `prefix` and `suffix` are boxed `Affix` values, so each needs
                                  // a reading of its own to be cleared.
                                  r.prefix.reset();
                                  return ok();
                              }),
    read_rule<SetterSettings>(OptionItem::Negation, "suffix",
                              [](SetterSettings& r, const OptionItem&) -> Status {
                                  r.suffix.reset();
                                  return ok();
                              }),
};

// Inside `setter(...)` an unknown bare word has its own message, and a
// group is no option shape.
Error unknown_setter_option(const OptionItem& o) {
    // `setter(foo)` gives `Unknown setter parameter "foo"`, while `setter(foo = 1)` goes on to
    // `unknown_option` and gives `Unknown parameter "foo"`.
    if (o.kind == OptionItem::Word) return spanned_error(o.item->tokens, "Unknown setter parameter \"" + o.name + "\"");
    if (o.kind == OptionItem::Group) return spanned_error(o.item->tokens, "Expected (<...>=<...>)");
    // `!into` ends here with "Unknown setting", since the table clears that flag only under the
    // word `auto_into`.
    return unknown_option(o);
}

}  // namespace

// Called once for each item of a `setter(...)` group, in written order and on the same record, so
// order matters: `skip, skip` fails, while `skip, !skip, skip` ends with the flag on. Rows match
// on shape as well as word, which is why `strip_option` can have a separate row as a bare word, a
// group and a negation.
Status SetterSettings::apply_meta(const Expr& item) {
    return apply_rules(*this, item, true, kSetterRules, unknown_setter_option);
}

}  // namespace stepforge
