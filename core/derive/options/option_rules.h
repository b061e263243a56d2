// Reading option items into a record by its table of rules, one row per
// option word and item shape. A row is one of three kinds, and the kind is
// also what happens when the option is given again:
// - a flag (`skip`): the bare word switches it on, keeping the word's span,
//   and fails with the row's message while it is on already; `!word`
//   switches it off and never fails;
// - a value (`doc = ...`): kept as written, replacing an earlier one;
//   `!word` clears it;
// - its own reading (a group, a value that is parsed first, an option that
//   sets two fields).
// An item that no row takes fails as the record's level says.
#pragma once

#include <cstddef>

#include "base/optional.h"
#include "base/vec.h"
#include "derive/options/option_item.h"
#include "derive/util.h"
#include "syntax/ast.h"
#include "syntax/error.h"

namespace stepforge {

template <class Record>
struct OptionRule {
    OptionItem::Kind shape;
    const char* word;
    syntax::Optional<syntax::Span> Record::*flag;
    const char* repeated;  // a flag's message for the word given while on
    syntax::Box<syntax::Expr> Record::*value;
    syntax::Status (*read)(Record& record, const OptionItem& item);
};

template <class Record>
constexpr OptionRule<Record> flag_rule(const char* word, syntax::Optional<syntax::Span> Record::*flag,
                                       const char* repeated) {
    return {OptionItem::Word, word, flag, repeated, nullptr, nullptr};
}

template <class Record>
constexpr OptionRule<Record> value_rule(const char* word, syntax::Box<syntax::Expr> Record::*value) {
    return {OptionItem::Assign, word, nullptr, nullptr, value, nullptr};
}

// `!word` for a flag or a value.
template <class Record>
constexpr OptionRule<Record> clear_rule(const char* word, syntax::Optional<syntax::Span> Record::*flag) {
    return {OptionItem::Negation, word, flag, nullptr, nullptr, nullptr};
}
template <class Record>
constexpr OptionRule<Record> clear_rule(const char* word, syntax::Box<syntax::Expr> Record::*value) {
    return {OptionItem::Negation, word, nullptr, nullptr, value, nullptr};
}

template <class Record>
constexpr OptionRule<Record> read_rule(OptionItem::Kind shape, const char* word,
                                       syntax::Status (*read)(Record& record, const OptionItem& item)) {
    return {shape, word, nullptr, nullptr, nullptr, read};
}

// Applies one option item to `record` by the row for its shape and word,
// or fails with `unknown` when there is none. Without `negations` (the
// struct level) `!word` is no option shape.
template <class Record, size_t N>
syntax::Status apply_rules(Record& record, const syntax::Expr& written, bool negations,
                           const OptionRule<Record> (&rules)[N], syntax::Error (*unknown)(const OptionItem& item)) {
    TRY_ASSIGN(OptionItem o, read_option_item(without_invisible_groups(written), negations));
    for (const OptionRule<Record>& rule : rules) {
        if (rule.shape != o.kind || o.name != rule.word) continue;
        if (rule.read) return rule.read(record, o);
        if (o.kind == OptionItem::Negation) {
            if (rule.flag) (record.*rule.flag).reset();
            if (rule.value) (record.*rule.value).reset();
        } else if (rule.flag) {
            syntax::Optional<syntax::Span>& flag = record.*rule.flag;
            if (flag) return spanned_error(o.item->tokens, rule.repeated);
            flag = o.item->tokens.first_span();
        } else {
            record.*rule.value = *o.value;
        }
        return syntax::ok();
    }
    return unknown(o);
}

// The items of a group `word(a, b, ...)`, each applied to `record`.
template <class Record>
syntax::Status apply_group(Record& record, const OptionItem& group) {
    const syntax::Vec<syntax::Expr>& sub = group.item->sub;
    for (size_t i = 1; i < sub.size(); ++i) TRY(record.apply_meta(sub[i]));
    return syntax::ok();
}

// Every item of the `#[builder(...)]` attributes among `attrs`, in order,
// applied to `record`; each attribute read as `rewrite` gives it, when it
// rewrites it.
template <class Record>
syntax::Status apply_attributes(Record& record, const syntax::Vec<syntax::Attribute>& attrs,
                                bool (*rewrite)(const syntax::Attribute&, syntax::Attribute& rewritten) = nullptr) {
    syntax::Vec<syntax::Expr> items;
    syntax::Attribute rewritten;
    for (const syntax::Attribute& attr : attrs) {
        const bool rewrote = rewrite && rewrite(attr, rewritten);
        TRY(builder_attr_items(rewrote ? rewritten : attr, items));
        for (const syntax::Expr& item : items) TRY(record.apply_meta(item));
    }
    return syntax::ok();
}

}  // namespace stepforge
