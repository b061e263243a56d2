// Generic parameter lists and where clauses.
#include "grammar.h"

namespace syntax {

namespace {

// `'a + 'b + ...` after a lifetime parameter's colon.
Status parse_lifetime_bounds(Parser& p) {
    while (p.is_lifetime()) {
        // The list may be empty or end in `+`: after `'a +` the loop test finds no lifetime and
        // the rule still succeeds, so `'b:` and `'b: 'a +` both pass.
        TRY(p.parse_lifetime());
        if (!p.eat_punct("+")) break;
    }
    return ok();
}

// A const parameter's default: a literal (`true` and `false` included),
// `-literal`, a block or a path.
Status parse_const_default(Parser& p) {
    if (p.is_group(Delimiter::Brace)) {
        TRY(parse_block(p));
    } else if (p.is_literal() || p.is_ident("true") || p.is_ident("false")) {
        p.bump();
    } else if (p.is_punct("-") && p.is_literal(1)) {
        // `-1` is two tokens, hence two bumps. The lookahead in the condition sends a `-` without
        // a literal to the error below with nothing consumed.
        p.bump();
        p.bump();
    } else if (p.is_any_ident() || p.is_punct("::")) {
        TRY(parse_path(p, PathStyle::Expr));
    } else {
        return p.expected("a const expression");
    }
    return ok();
}

// Chooses the kind from the first token after the attributes. The attribute, bound, type and
// default rules only check syntax and move the cursor; what is stored is the token range since a
// saved position. A const parameter puts its type in `bounds`: `const N: usize = 3` gives ident
// `N`, bounds `usize` and default_value `3`.
Result<GenericParam> parse_generic_param(Parser& p) {
    GenericParam param;
    uint32_t attrs_start = p.pos();
    TRY(parse_outer_attrs(p));
    param.attrs = p.since(attrs_start).stream();
    if (p.is_lifetime()) {
        param.kind = GenericParamKind::Lifetime;
        TRY_ASSIGN(Lifetime lt, p.parse_lifetime());
        param.apostrophe = lt.apostrophe;
        param.ident = lt.ident;
        if (p.is_punct(":")) {
            param.colon = p.bump_punct(":");
            uint32_t b = p.pos();
            TRY(parse_lifetime_bounds(p));
            param.bounds = p.since(b).stream();
        }
        return param;
    }
    if (p.is_ident("const")) {
        param.kind = GenericParamKind::Const;
        param.const_kw = p.span();
        p.bump();
        TRY_ASSIGN(param.ident, p.parse_ident());
        TRY_ASSIGN(param.colon, p.expect_punct(":"));
        uint32_t t = p.pos();
        TRY(parse_type_at(p));
        param.bounds = p.since(t).stream();
        if (p.is_punct("=")) {
            param.eq = p.bump_punct("=");
            uint32_t d = p.pos();
            TRY(parse_const_default(p));
            param.default_value = p.since(d).stream();
        }
        return param;
    }
    if (!p.is_plain_ident()) return p.expected("generic parameter");
    param.kind = GenericParamKind::Type;
    TRY_ASSIGN(param.ident, p.parse_ident());
    // The second test keeps the first half of a `::` from passing as the colon. The parameter then
    // ends here and parse_generics_at reports the leftover.
    if (p.is_punct(":") && !p.is_punct("::")) {
        param.colon = p.bump_punct(":");
        uint32_t b = p.pos();
        TRY(parse_bounds(p));
        param.bounds = p.since(b).stream();
    }
    if (p.is_punct("=") && !p.is_punct("==")) {
        param.eq = p.bump_punct("=");
        uint32_t d = p.pos();
        TRY(parse_type_at(p));
        param.default_value = p.since(d).stream();
    }
    return param;
}

Result<WherePredicate> parse_where_predicate(Parser& p) {
    uint32_t start = p.pos();
    if (p.is_lifetime()) {
        TRY(p.parse_lifetime());
        TRY(p.expect_punct(":"));
        TRY(parse_lifetime_bounds(p));
    } else {
        // `start` was saved before this, so a `for<'a>` prefix stays in the predicate's tokens
        // although its parsed result is dropped.
        if (p.is_ident("for")) TRY(parse_bound_lifetimes(p));
        TRY(parse_type_at(p));
        TRY(p.expect_punct(":"));
        TRY(parse_bounds(p));
    }
    return WherePredicate{p.since(start).stream()};
}

}  // namespace

// Without a `<` this consumes nothing and returns an empty Generics. The where clause is left for
// the caller to fill in.
Result<Generics> parse_generics_at(Parser& p) {
    Generics g;
    if (!p.is_punct("<")) return g;
    DEPTH_GUARD(p);
    g.lt = p.bump_punct("<");
    while (!p.is_punct(">")) {
        TRY_ASSIGN(GenericParam param, parse_generic_param(p));
        // The comma is attached afterwards, so `<T, U>` stores T with a comma and U without one.
        // `<>` and `<T,>` are accepted too.
        g.params.items.push_back({std::move(param), syntax::nullopt});
        if (p.is_punct(",")) {
            g.params.items.back().comma = p.bump_punct(",");
        } else if (!p.is_punct(">")) {
            return p.expected("`,` or `>`");
        }
    }
    g.gt = p.bump_punct(">");
    return g;
}

// Leaves `out` untouched when there is no `where`; parse_struct_body relies on this when it calls
// the rule a second time after tuple fields.
Status parse_where_clause_at(Parser& p, syntax::Optional<WhereClause>& out) {
    if (!p.is_ident("where")) return ok();
    WhereClause w;
    w.where_kw = p.span();
    p.bump();
    // `where` directly before one of these stops yields a clause with no predicates, and a
    // trailing comma is fine. A missing comma also ends the list, leaving the next token for the
    // caller to judge.
    while (!p.at_end() && !p.is_group(Delimiter::Brace) && !p.is_punct(";") && !p.is_punct("=")) {
        TRY_ASSIGN(WherePredicate pred, parse_where_predicate(p));
        w.predicates.items.push_back({std::move(pred), syntax::nullopt});
        if (p.is_punct(","))
            w.predicates.items.back().comma = p.bump_punct(",");
        else
            break;
    }
    out = std::move(w);
    return ok();
}

Result<WhereClause> parse_where_clause(const TokenStream& ts) {
    Parser p = Parser::over(ts);
    syntax::Optional<WhereClause> w;
    if (!p.is_ident("where")) return p.expected("`where`");
    TRY(parse_where_clause_at(p, w));
    TRY(p.finish());
    // `w` is certain to be set: the `where` test above passed, and parse_where_clause_at then
    // either fills it or fails.
    return std::move(*w);
}

}  // namespace syntax
