// Field-level options: `#[builder(...)]` on a field and inside the
// struct's `field_defaults(...)`.
#include "derive/options/option_item.h"
#include "derive/options/option_rules.h"
#include "derive/options/records.h"
#include "derive/util.h"
#include "syntax/grammar.h"
#include "syntax/lexer.h"

namespace stepforge {

using namespace syntax;

namespace {

// `default_code = "..."`: the string's text parsed as an expression; parse
// errors are re-attached to the string literal.
Result<Expr> parse_default_code(const Expr& written) {
    const Expr& right = without_invisible_groups(written);
    syntax::Optional<syntax::Str> text;
    if (right.kind == ExprKind::Lit && !right.tokens.empty()) text = string_literal_value(right.tokens.data_begin()->text);
    if (!text) return spanned_error(right.tokens, "Expected string");
    TRY_ASSIGN(TokenStream tokens, lex(*text));
    // The text has no place of its own in the source: errors inside it
    // (a wrong type, an unknown name) point at the string.
    Span at = right.tokens.first_span();
    for (Token& t : tokens.toks) t.span = at;
    auto parsed = parse_expr(tokens);
    if (!parsed) return spanned_error(right.tokens, parsed.error().message());
    return std::move(parsed).value();
}

// `::core::default::Default::default()`, spanned on the `default` word so
// that errors about the default (a type without `Default`, a conflict)
// point at the option that asked for it. A call expression that holds its
// tokens only: defaults are printed from their tokens, never walked.
Expr core_default(Span word) {
    TokenStream ts;
    ts.puncts("::", word);
    ts.ident("core", word);
    ts.puncts("::", word);
    ts.ident("default", word);
    ts.puncts("::", word);
    ts.ident("Default", word);
    ts.puncts("::", word);
    ts.ident("default", word);
    ts.group(Delimiter::Parenthesis, {}, word);
    Expr call;
    call.kind = ExprKind::Call;
    call.tokens = Tokens::own(std::move(ts));
    return call;
}

// The three ways of giving a default all write `default_`: a later one
// replaces an earlier one.
constexpr OptionRule<FieldBuilderAttr> kFieldRules[] = {
    value_rule("default", &FieldBuilderAttr::default_),
    read_rule<FieldBuilderAttr>(OptionItem::Assign, "default_code",
                                [](FieldBuilderAttr& r, const OptionItem& o) -> Status {
                                    TRY_ASSIGN(r.default_, parse_default_code(*o.value));
                                    return ok();
                                }),
    read_rule<FieldBuilderAttr>(OptionItem::Word, "default",
                                [](FieldBuilderAttr& r, const OptionItem& o) -> Status {
                                    r.default_ = core_default(o.item->tokens.first_span());
                                    return ok();
                                }),
    clear_rule("default", &FieldBuilderAttr::default_),
    read_rule<FieldBuilderAttr>(OptionItem::Group, "setter", [](FieldBuilderAttr& r, const OptionItem& o) {
        return apply_group(r.setter, o);
    }),
};

}  // namespace

Result<FieldBuilderAttr> FieldBuilderAttr::with(FieldBuilderAttr record, const Vec<Attribute>& attrs) {
    TRY(apply_attributes(record, attrs));
    TRY(record.inter_fields_conflicts());
    return record;
}

Status FieldBuilderAttr::apply_meta(const Expr& item) { return apply_rules(*this, item, true, kFieldRules, unknown_option); }

}  // namespace stepforge
