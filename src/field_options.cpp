// Field-level options: `#[builder(...)]` on a field and inside the
// struct's `field_defaults(...)`.
#include "../syntax/grammar.h"
#include "../syntax/lexer.h"
#include "field_info.h"
#include "util.h"

namespace stepforge {

using namespace syntax;

namespace {

// The error covers the whole of `at`, so for `foo = 1` it marks the assignment and not just `foo`.
Error unknown_parameter(const Tokens& at, const std::string& name) {
    return spanned_error(at, "Unknown parameter \"" + name + "\"");
}

// `default_code = "..."`: the string's text parsed as an expression; parse
// errors are re-attached to the string literal.
Result<Expr> parse_default_code(const Expr& right) {
    // An empty optional stands for both a non-literal expression and a literal that
    // string_literal_value turns down; the emptiness test comes first because the next step reads
    // the first token.
    std::optional<std::string> text;
    if (right.kind == ExprKind::Lit && !right.tokens.empty()) text = string_literal_value(right.tokens.data_begin()->text);
    if (!text) return spanned_error(right.tokens, "Expected string");
    TRY_ASSIGN(TokenStream tokens, lex(*text));
    // The text has no place of its own in the source: errors inside it
    // (a wrong type, an unknown name) point at the string.
    Span at = right.tokens.first_span();
    // Set before parse_expr runs, so the parser sees only tokens already placed at the string.
    for (Token& t : tokens.toks) t.span = at;
    auto parsed = parse_expr(tokens);
    // Only the message of the parse error is kept; its place becomes the whole literal.
    if (!parsed) return spanned_error(right.tokens, parsed.error().message());
    return std::move(parsed).value();
}

// `::core::default::Default::default()`, spanned on the `default` word so
// that errors about the default (a type without `Default`, a conflict)
// point at the option that asked for it.
Result<Expr> core_default(Span word) {
    // The leading `::` makes the path start at the crate name, so a user's own module called
    // `core` cannot shadow it. The empty group at the end is the call's `()`.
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
    return parse_expr(ts);
}

}  // namespace

// Starts from whatever `record` already holds and applies the attributes in source order, so a
// later `default` replaces an earlier one. The first error ends the work and no record is
// returned.
Result<FieldBuilderAttr> FieldBuilderAttr::with(FieldBuilderAttr record, const std::vector<Attribute>& attrs) {
    std::vector<Expr> items;
    for (const Attribute& attr : attrs) {
        // builder_attr_items clears `items` on entry, so nothing from the previous attribute is
        // applied twice; an attribute that is not `builder` leaves the list empty.
        TRY(builder_attr_items(attr, items));
        for (const Expr& item : items) TRY(record.apply_meta(item));
    }
    // Checked once, after the last attribute, because one attribute may say `setter(skip)` and a
    // later one supply the default.
    TRY(record.inter_fields_conflicts());
    return record;
}

// Accepts `default = x`, `default_code = "x"`, `setter(...)`, a bare `default` and `!default`.
// Both assignment forms end in default_, so code that reads it need not know which was written.
Status FieldBuilderAttr::apply_meta(const Expr& item) {
    switch (item.kind) {
    case ExprKind::Assign: {
        const Expr& left = item.sub[0];
        const Expr& right = item.sub[1];
        auto name = expr_to_single_string(left);
        if (!name) return spanned_error(left.tokens, "Expected identifier");
        if (*name == "default") {
            default_ = right;
            return ok();
        }
        if (*name == "default_code") {
            TRY_ASSIGN(default_, parse_default_code(right));
            return ok();
        }
        return unknown_parameter(item.tokens, *name);
    }
    case ExprKind::Call: {
        const Expr& callee = item.sub[0];
        auto name = expr_to_single_string(callee);
        if (!name) return spanned_error(callee.tokens, "Illegal builder setting group " + to_text(callee.tokens.stream()));
        if (*name != "setter") return spanned_error(callee.tokens, "Illegal builder setting group name " + *name);
        // sub[0] is the callee, so the arguments start at 1; `setter()` has none and changes
        // nothing.
        for (size_t i = 1; i < item.sub.size(); ++i) TRY(setter.apply_meta(item.sub[i]));
        return ok();
    }
    case ExprKind::Path: {
        auto name = expr_to_single_string(item);
        if (!name) return spanned_error(item.tokens, "Expected identifier");
        if (*name != "default") return unknown_parameter(item.tokens, *name);
        TRY_ASSIGN(default_, core_default(item.tokens.first_span()));
        return ok();
    }
    case ExprKind::Unary:
        if (item.op == "!") {
            const Expr& operand = item.sub[0];
            if (operand.kind != ExprKind::Path) return spanned_error(operand.tokens, "Expected simple identifier");
            auto name = expr_to_single_string(operand);
            if (!name) return spanned_error(operand.tokens, "Expected identifier");
            if (*name != "default") return spanned_error(operand.tokens, "Unknown setting");
            // Drops a default that came with the starting record or an earlier item; with none set
            // this does nothing. If `skip` stays on, inter_fields_conflicts then reports the
            // field.
            default_.reset();
            return ok();
        }
        // Other unary operators, such as `-default`, fall through to the general error below.
        break;
    default: break;
    }
    return spanned_error(item.tokens, "Expected (<...>=<...>)");
}

// Looks only at the final settings. The first failing rule is returned, so a skipped field without
// a default hides any conflict between the setter shapes.
Status FieldBuilderAttr::inter_fields_conflicts() const {
    if (setter.skip && !default_)
        return Error("#[builder(skip)] must be accompanied by default or default_code", *setter.skip);
    struct Shape {
        const char* name;
        Span span;
    };
    std::vector<Shape> on;
    if (setter.transform) on.push_back({"transform", setter.transform->span});
    if (setter.strip_option) on.push_back({"strip_option", *setter.strip_option});
    if (setter.strip_bool) on.push_back({"strip_bool", *setter.strip_bool});
    if (on.size() <= 1) return ok();
    // Names follow the order of the pushes above, not the source. With all three on, the message
    // is "strip_bool conflicts with transform, strip_option", placed at `strip_bool`, and the
    // other two each add a "set here" error at their own word.
    std::string earlier;
    for (size_t i = 0; i + 1 < on.size(); ++i) earlier += (i ? ", " : "") + std::string(on[i].name);
    Error e(std::string(on.back().name) + " conflicts with " + earlier, on.back().span);
    for (size_t i = 0; i + 1 < on.size(); ++i) e.combine(Error(std::string(on[i].name) + " set here", on[i].span));
    return e;
}

}  // namespace stepforge
