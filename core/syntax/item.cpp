// Derive items: attributes, visibility, struct / enum / union bodies.
#include "grammar.h"

namespace syntax {

namespace {

// An attribute path: `a::b`, keywords allowed (`unsafe(..)`, `r#try`).
Result<Path> parse_attr_path(Parser& p) {
    Path path;
    uint32_t start = p.pos();
    // Only this leading `::` gets a field. The separators between segments survive just in
    // `path.tokens`, and each of them must be followed by another identifier.
    if (p.is_punct("::")) path.leading_colon = p.bump_punct("::");
    while (true) {
        TRY_ASSIGN(Ident id, p.parse_any_ident());
        path.segments.emplace_back();
        path.segments.back().ident = std::move(id);
        if (!p.is_punct("::")) break;
        p.bump_punct("::");
    }
    path.tokens = p.since(start);
    return path;
}

// Expects the cursor on `#`, which parse_outer_attrs has checked.
Result<Attribute> parse_attr(Parser& p) {
    Attribute a;
    uint32_t start = p.pos();
    a.pound = p.bump_punct("#");
    if (p.is_punct("!")) a.bang = p.bump_punct("!");
    if (!p.is_group(Delimiter::Bracket)) return p.expected("`[`");
    a.bracket = p.span();
    Parser inner = p.enter_group();
    TRY_ASSIGN(a.path, parse_attr_path(inner));
    // The arguments stay unparsed, as a buffer plus the positions from the end of the path to the
    // end of the brackets: `#[doc = "x"]` has path `doc` and args `= "x"`.
    a.args.buf = inner.buffer();
    a.args.begin = inner.pos();
    a.args.end = inner.end();
    a.tokens = p.since(start);
    return a;
}

// `{ a: A, ... }` or `(A, ...)` at the cursor.
Result<Fields> parse_fields(Parser& p, FieldsKind kind) {
    // The caller must have checked that a group is at the cursor. enter_group moves `p` past it,
    // so `tokens` covers the group with its delimiters while `in` walks the contents.
    Fields f;
    f.kind = kind;
    uint32_t start = p.pos();
    Parser in = p.enter_group();
    f.tokens = p.since(start);
    while (!in.at_end()) {
        Field field;
        uint32_t fs = in.pos();
        TRY_ASSIGN(field.attrs, parse_outer_attrs(in));
        TRY_ASSIGN(field.vis, parse_visibility(in));
        if (kind == FieldsKind::Named) {
            TRY_ASSIGN(field.ident, in.parse_ident());
            TRY_ASSIGN(field.colon, in.expect_punct(":"));
        }
        TRY_ASSIGN(field.ty, parse_type_at(in));
        field.tokens = in.since(fs);
        f.fields.push_back(std::move(field));
        // Between fields the comma is required, after the last one optional: in `(A, B,)` the
        // final comma is eaten and the loop test then ends the list.
        if (!in.at_end() && !in.eat_punct(",")) return in.expected("`,`");
    }
    return f;
}

Result<Fields> parse_named_fields(Parser& p) { return parse_fields(p, FieldsKind::Named); }
Result<Fields> parse_tuple_fields(Parser& p) { return parse_fields(p, FieldsKind::Unnamed); }

Result<Vec<Variant>> parse_variants(Parser& p) {
    Vec<Variant> out;
    Parser in = p.enter_group();
    while (!in.at_end()) {
        Variant v;
        uint32_t vs = in.pos();
        // The steps follow source order: attributes, visibility, name, fields, discriminant. A
        // variant with no group after its name keeps its default `fields`.
        TRY_ASSIGN(v.attrs, parse_outer_attrs(in));
        TRY(parse_visibility(in));  // rejected later by rustc, accepted by its parser
        TRY_ASSIGN(v.ident, in.parse_ident());
        if (in.is_group(Delimiter::Brace)) {
            TRY_ASSIGN(v.fields, parse_named_fields(in));
        } else if (in.is_group(Delimiter::Parenthesis)) {
            TRY_ASSIGN(v.fields, parse_tuple_fields(in));
        }
        if (in.is_punct("=") && !in.is_punct("==")) {
            in.bump_punct("=");
            uint32_t ds = in.pos();
            TRY(parse_expr_at(in));
            // The parsed expression is dropped and its token range kept: `A = 1 + 2` stores `1 +
            // 2`, without the `=`.
            v.discriminant = in.since(ds);
        }
        v.tokens = in.since(vs);
        out.push_back(std::move(v));
        if (!in.at_end() && !in.eat_punct(",")) return in.expected("`,`");
    }
    return out;
}

// The body of a struct after its generics: where clause and fields in
// either order rustc allows.
Status parse_struct_body(Parser& p, DeriveInput& item) {
    // Brace and unit structs have their where clause here, before the body. For `struct P<T>(T)
    // where T: Copy;` this call finds nothing and the one after the fields picks the clause up.
    TRY(parse_where_clause_at(p, item.generics.where_clause));
    if (p.is_group(Delimiter::Brace)) {
        TRY_ASSIGN(item.fields, parse_named_fields(p));
        return ok();
    }
    // Once a where clause has been read, parentheses are no longer accepted, so `struct P<T> where
    // T: Copy (T);` cannot pass.
    if (p.is_group(Delimiter::Parenthesis) && !item.generics.where_clause) {
        TRY_ASSIGN(item.fields, parse_tuple_fields(p));
        TRY(parse_where_clause_at(p, item.generics.where_clause));
        TRY(p.expect_punct(";"));
        return ok();
    }
    if (p.is_punct(";")) {
        p.bump_punct(";");
        item.fields.kind = FieldsKind::Unit;
        return ok();
    }
    // The expected tokens depend on whether a where clause was already read, since `where` and `(`
    // are ruled out after one.
    return p.expected(item.generics.where_clause ? "`{` or `;`" : "`where`, `{`, `(` or `;`");
}

}  // namespace

Result<Vec<Attribute>> parse_outer_attrs(Parser& p) {
    Vec<Attribute> attrs;
    // Looking one token past `#` means that `#!` ends the list unconsumed instead of being read as
    // an outer attribute.
    while (p.is_punct("#") && p.is_group(Delimiter::Bracket, 1)) {
        TRY_ASSIGN(Attribute a, parse_attr(p));
        attrs.push_back(std::move(a));
    }
    return attrs;
}

Result<Visibility> parse_visibility(Parser& p) {
    Visibility v;
    uint32_t start = p.pos();
    // No `pub` is not an error: the default Visibility is returned, with its tokens unset and the
    // cursor where it was.
    if (!p.is_ident("pub")) return v;
    p.bump();
    v.kind = VisKind::Public;
    if (p.is_group(Delimiter::Parenthesis)) {
        // `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`; anything
        // else in parentheses is a tuple type after a plain `pub`.
        Parser look = p;
        // The lookahead runs on copies: `look` ends up past the group and `in` inside it, while
        // `p` stays just after `pub` until the restriction is confirmed.
        Parser in = look.enter_group();
        bool restricted = false;
        if (in.is_ident("crate") || in.is_ident("self") || in.is_ident("super")) {
            Parser after = in;
            after.bump();
            // The keyword has to stand alone. In `struct S(pub (crate::A, u8));` more tokens
            // follow `crate`, so the parentheses are left for parse_type_at.
            restricted = after.at_end();
        } else if (in.is_ident("in")) {
            in.bump();
            // `in` is a reserved word and cannot begin a type, so from here a bad path is an
            // error, not a reason to fall back to a tuple type.
            TRY(parse_path(in, PathStyle::Mod));
            TRY(in.finish());
            restricted = true;
        }
        if (restricted) {
            p.advance_to(look);
            v.kind = VisKind::Restricted;
        }
    }
    v.tokens = p.since(start);
    return v;
}

Result<DeriveInput> parse_derive_input(Buffer buf) {
    Parser p = Parser::over(std::move(buf));
    DeriveInput item;
    uint32_t start = p.pos();
    TRY_ASSIGN(item.attrs, parse_outer_attrs(p));
    TRY_ASSIGN(item.vis, parse_visibility(p));
    if (p.is_ident("struct")) {
        item.data = DataKind::Struct;
    } else if (p.is_ident("enum")) {
        item.data = DataKind::Enum;
    } else if (p.is_ident("union") && p.is_plain_ident(1)) {
        // `union` is an ordinary identifier elsewhere in Rust, so it counts as the keyword only
        // when a name follows.
        item.data = DataKind::Union;
    } else {
        return p.expected("`struct`, `enum` or `union`");
    }
    // The branches above only looked at the keyword, so the cursor is still on it and its span
    // must be taken before the bump.
    item.keyword = p.span();
    p.bump();
    TRY_ASSIGN(item.ident, p.parse_ident());
    // This assigns the whole `generics`, so it has to come before the where clause is parsed into
    // it.
    TRY_ASSIGN(item.generics, parse_generics_at(p));
    if (item.data == DataKind::Struct) {
        TRY(parse_struct_body(p, item));
    } else {
        TRY(parse_where_clause_at(p, item.generics.where_clause));
        if (!p.is_group(Delimiter::Brace)) return p.expected("`{`");
        if (item.data == DataKind::Enum) {
            TRY_ASSIGN(item.variants, parse_variants(p));
        } else {
            TRY_ASSIGN(item.fields, parse_named_fields(p));
        }
    }
    item.tokens = p.since(start);
    // Rejects anything after the item, such as the `;` in `struct S {};`, which the brace form of
    // parse_struct_body leaves unread.
    TRY(p.finish());
    return item;
}

Result<DeriveInput> parse_derive_input(const TokenStream& ts) {
    return parse_derive_input(Buffer::make(ts.toks));
}

}  // namespace syntax
