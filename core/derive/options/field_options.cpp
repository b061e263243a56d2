// Field-level options: `#[builder(...)]` on a field and inside the
// struct's `field_defaults(...)`.
#include "derive/options/option_item.h"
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
    std::optional<syntax::Str> text;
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

}  // namespace

Result<FieldBuilderAttr> FieldBuilderAttr::with(FieldBuilderAttr record, const Vec<Attribute>& attrs) {
    Vec<Expr> items;
    for (const Attribute& attr : attrs) {
        TRY(builder_attr_items(attr, items));
        for (const Expr& item : items) TRY(record.apply_meta(item));
    }
    TRY(record.inter_fields_conflicts());
    return record;
}

Status FieldBuilderAttr::apply_meta(const Expr& written) {
    const Expr& item = without_invisible_groups(written);
    TRY_ASSIGN(OptionItem o, read_option_item(item, true));
    switch (o.kind) {
    case OptionItem::Assign: {
        if (o.name == "default") {
            default_ = *o.value;
            return ok();
        }
        if (o.name == "default_code") {
            TRY_ASSIGN(default_, parse_default_code(*o.value));
            return ok();
        }
        return unknown_parameter(item.tokens, o.name);
    }
    case OptionItem::Group:
        if (o.name != "setter") return spanned_error(o.word->tokens, "Illegal builder setting group name " + o.name);
        for (size_t i = 1; i < item.sub.size(); ++i) TRY(setter.apply_meta(item.sub[i]));
        return ok();
    case OptionItem::Word: {
        if (o.name != "default") return unknown_parameter(item.tokens, o.name);
        default_ = core_default(item.tokens.first_span());
        return ok();
    }
    case OptionItem::Negation:
        if (o.name != "default") return spanned_error(o.word->tokens, "Unknown setting");
        default_.reset();
        return ok();
    case OptionItem::Other: break;
    }
    return spanned_error(item.tokens, "Expected (<...>=<...>)");
}

}  // namespace stepforge
