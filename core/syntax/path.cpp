// Paths (`a::b<T>::c`, `a::<T>::c`, `<T as Trait>::X`), generic arguments
// and `for<'a>` binders, plus the helpers the grammar files share.
#include "grammar.h"
#include "base/order.h"
#include "rule_util.h"

namespace syntax {

namespace rules {

// The 400 is plain text here, so a change to the limit that callers enforce needs a matching edit
// to this message.
Error too_deep(Span at) { return Error("nesting too deep: more than 400 levels", at); }

// Gives the greatest stored height among the types in `<...>` arguments, or 0 when there are none.
// Const arguments have a null `ty` and are skipped. Parenthesised arguments add nothing, because a
// segment keeps them only as tokens.
uint32_t path_height(const Path& path) {
    uint32_t h = 0;
    for (const PathSegment& seg : path.segments)
        for (const auto& a : seg.angle.args.items)
            if (a.value.ty) h = max_of(h, a.value.ty->height);
    return h;
}

// Works one level deep from heights already stored in the children, so it must run after theirs
// are set. In `Vec<Option<u8>>`, `u8` has no children and gets 0 + 1 = 1, `Option<u8>` gets 2 and
// the whole type 3.
uint32_t type_height(const Type& t) {
    uint32_t h = path_height(t.path);
    for (const Type& e : t.elems) h = max_of(h, e.height);
    if (t.qself && t.qself->ty) h = max_of(h, t.qself->ty->height);
    return h + 1;
}

void skip_outer_attrs(Parser& p) {
    // An attribute is two tokens, `#` and its bracket group, hence the two bumps. An inner
    // attribute `#![...]` has `!` in second place, so it stops the loop and stays unread.
    while (p.is_punct("#") && p.is_group(Delimiter::Bracket, 1)) {
        p.bump();
        p.bump();
    }
}

// Decides from the next token or operator without consuming anything. A true result does not
// promise that a type will parse: a fragment is accepted whatever it contains, so callers that
// also allow const arguments must test for those first.
bool can_begin_type(const Parser& p) {
    if (at_fragment(p)) return true;
    const Token* t = p.peek();
    if (!t) return false;
    if (t->is_ident()) {
        // Keywords are rejected unless they can be a path segment or appear in the list below, so
        // a word such as `where` or `as` ends a type list instead of starting a type.
        if (!is_keyword(t->text) || is_path_segment_keyword(t->text)) return true;
        for (syntax::StrView kw : {"_", "for", "impl", "fn", "unsafe", "extern", "typeof", "dyn"})
            if (t->text == kw) return true;
        return false;
    }
    if (t->is_group()) return t->delim == Delimiter::Parenthesis || t->delim == Delimiter::Bracket;
    if (p.is_lifetime()) return true;
    syntax::StrView g = glued(p);
    // The comparison is with the whole glued operator, so doubled forms need entries of their own:
    // `&&T` is a reference to a reference, and `<<` opens a qualified path whose own type is
    // qualified.
    for (syntax::StrView op : {"!", "*", "&", "&&", "?", "<", "<<", "::"})
        if (g == op) return true;
    return false;
}

// The counterpart of can_begin_type for expressions, equally without consuming. Groups of every
// delimiter count here, as does a lifetime, which can label a loop or block.
bool can_begin_expr(const Parser& p) {
    if (at_fragment(p)) return true;
    const Token* t = p.peek();
    if (!t) return false;
    if (t->is_ident()) {
        if (!is_keyword(t->text) || is_path_segment_keyword(t->text)) return true;
        for (syntax::StrView kw : {"async", "do", "box", "break", "const", "continue", "false", "for", "if", "let",
                                    "loop", "match", "move", "return", "true", "try", "unsafe", "while", "yield",
                                    "static"})
            if (t->text == kw) return true;
        return false;
    }
    if (t->is_group() || t->is_literal() || p.is_lifetime()) return true;
    syntax::StrView g = glued(p);
    // Some entries are prefix forms of operators better known as infix: `|` and `||` open
    // closures, `..` and `..=` open ranges without a start, and `#` opens an attribute on the
    // expression.
    for (syntax::StrView op : {"!", "-", "*", "|", "||", "&", "&&", "..", "...", "..=", "<", "<<", "::", "#"})
        if (g == op) return true;
    return false;
}

Status literal_maybe_minus(Parser& p, syntax::StrView what) {
    // The sign is consumed before the operand is checked, so on failure the cursor already stands
    // after the `-`.
    if (at_op(p, "-")) p.bump();
    if (p.is_literal() || p.is_ident("true") || p.is_ident("false")) {
        p.bump();
        return ok();
    }
    return expected(p, what);
}

namespace {

// rustc starts generic arguments at `<`, `<<` (split), `<-` (split, for
// `Foo<-1>`) and `(`; `<=` is a comparison.
bool args_start(const Parser& p, size_t n) {
    // `n` is a token offset from the cursor: 0 looks for arguments directly, 2 looks past a `::`,
    // which is two punctuation tokens.
    syntax::StrView g = glued(p, n);
    return g == "<" || g == "<<" || g == "<-" || p.is_group(Delimiter::Parenthesis, n);
}

// `(A, B) -> C` after a path segment.
COLD Status parse_fn_sugar(Parser& p) {
    Parser in = p.enter_group();
    Vec<Type> types;  // checked, not kept; on the heap, as this frame is on a recursive path
    // The condition is tested again after each comma, so both `()` and a trailing comma as in `(A,
    // B,)` are accepted.
    while (!in.at_end()) {
        types.emplace_back();
        TRY(parse_type_into(in, true, types.back()));
        // Emptying the vector after each parameter keeps at most one parsed type alive, however
        // long the list is.
        types.clear();
        if (in.at_end()) break;
        if (!in.is_punct(",")) return expected(in, "`,` or `)`");
        in.bump();
    }
    if (at_op(p, "->")) {
        p.bump_punct("->");
        types.emplace_back();
        TRY(parse_type_into(p, false, types.back()));
    }
    return ok();
}

bool starts_const_arg(const Parser& p) {
    // A lone `-` is enough, whatever follows it. That sends `-x` to parse_const_arg, which can ask
    // for braces, instead of to a vaguer complaint about a missing argument.
    return p.is_group(Delimiter::Brace) || p.is_literal() || at_op(p, "-") || p.is_ident("true") ||
           p.is_ident("false");
}

// A const argument: `{ expr }`, a literal or `-literal`; from a fragment,
// any expression.
COLD Status parse_const_arg(Parser& p) {
    if (at_fragment(p)) return parse_within_fragment(p, parse_expr_at);
    if (p.is_group(Delimiter::Brace)) {
        // The braces are taken as a single token, so the expression inside them is not parsed
        // here.
        p.bump();
        return ok();
    }
    // `-x` and `1 + 2` need braces; the operator after a literal says so.
    if (at_op(p, "-") && !p.is_literal(1) && !p.is_ident("true", 1) && !p.is_ident("false", 1))
        return Error("expressions must be enclosed in braces to be used as const generic arguments", p.span());
    // Saved before the literal is consumed, so that the error for `1 + 2` points at the start of
    // the expression and not at the `+`.
    Span at = p.span();
    TRY(literal_maybe_minus(p, "literal"));
    syntax::StrView g = glued(p);
    // Only a comma or something beginning with the closing `>` may follow. The glued forms matter
    // for nested lists: in `A<B<1>>` the operator after `1` reads as `>>`, and in `let x: A<1>= y`
    // it reads as `>=`.
    if (!g.empty() && g != "," && g != ">" && g != ">>" && g != ">=" && g != ">>=")
        return Error("expressions must be enclosed in braces to be used as const generic arguments", at);
    return ok();
}

// Whether the argument at the cursor is a const one. A fragment is judged
// by its first token, which keeps the choice to one parse.
bool at_const_arg(const Parser& p) {
    if (at_fragment(p)) return starts_const_arg(fragment_content(p));
    return starts_const_arg(p);
}

// The term after `Name =`: a type or a const argument.
COLD Status parse_assoc_term(Parser& p, GenericArgument& g) {
    if (p.is_lifetime() && !p.is_punct("+", 2)) return Error("lifetimes are not permitted in this context", p.span());
    if (at_const_arg(p)) {
        TRY(parse_const_arg(p));
        g.kind = GenericArgKind::AssocConst;
        // Drops the type that held the binding's name, since a const term has no type. The term
        // itself survives in the argument's tokens.
        g.ty = Box<Type>();
        return ok();
    }
    if (!can_begin_type(p)) return Error("missing type to the right of `=`", p.span());
    g.kind = GenericArgKind::AssocType;
    return parse_type_into(p, true, fresh(g.ty));
}

// A type argument, or the binding `Name = T` / `Name: Bounds` whose name
// was read as a type.
Status parse_type_arg(Parser& p, GenericArgument& g) {
    g.kind = GenericArgKind::Type;
    // The name in `Item = u32` is first read as the path type `Item`. Only when `=` or `:` follows
    // is it reinterpreted, and `g.ty` is then replaced by `u32` or cleared, so no backtracking is
    // needed.
    TRY(parse_type_into(p, true, fresh(g.ty)));
    syntax::StrView sep = glued(p);
    if (sep != ":" && sep != "=") return ok();
    // The type read so far must be a bare name, with generic arguments for
    // generic associated types.
    const Type& ty = *g.ty;
    // Returning ok leaves the separator unread. In an angle list the caller then finds neither `,`
    // nor `>` and reports the error. This test must come before the calls below, which replace the
    // type that `ty` refers to.
    if (ty.kind != TypeKind::Path || ty.qself || ty.path.leading_colon || ty.path.segments.size() != 1) return ok();
    p.bump();
    if (sep == "=") return parse_assoc_term(p, g);
    g.kind = GenericArgKind::Constraint;
    // A constraint keeps neither its name nor its bounds as parsed values; both remain available
    // through the argument's tokens.
    g.ty = Box<Type>();
    TRY(parse_bounds(p));
    return ok();
}

Status parse_generic_argument_into(Parser& p, GenericArgument& g) {
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    // A lifetime is two tokens, the apostrophe and the name, so offset 2 is what follows it. With
    // a `+` there, as in `'a + Trait`, the argument is a type made of bounds and must fall through
    // to the type branch.
    if (p.is_lifetime() && !p.is_punct("+", 2)) {
        p.bump();
        p.bump();
        g.kind = GenericArgKind::Lifetime;
    } else if (at_const_arg(p)) {
        // This case has to precede the type case: can_begin_type accepts every fragment, so a
        // fragment holding a literal would otherwise be parsed as a type.
        TRY(parse_const_arg(p));
        g.kind = GenericArgKind::Const;
    } else if (can_begin_type(p)) {
        TRY(parse_type_arg(p, g));
    } else if (p.is_ident("const")) {
        return expected(p, "lifetime, type, or constant");
    } else {
        return expected(p, "one of `>`, a const expression, lifetime, or type");
    }
    // Covers the whole argument, including the name and separator of a binding, but not the empty
    // fragments skipped before `start`.
    g.tokens = p.since(start);
    return ok();
}

Status parse_angle_args_into(Parser& p, AngleArgs& a) {
    if (at_op(p, "::")) a.colon2 = p.bump_punct("::");
    if (!p.is_punct("<")) return expected(p, "`<`");
    a.lt = p.bump_punct("<");
    while (!p.is_punct(">")) {
        // The element is added first and filled in place, so a failed parse leaves a partial one
        // in `a`. Its comma stays empty unless one is read: for `<A, B>` only `A` stores a comma.
        // `<>` and a trailing comma are both accepted.
        a.args.items.push_back({GenericArgument{}, syntax::nullopt});
        TRY(parse_generic_argument_into(p, a.args.items.back().value));
        if (!p.is_punct(",")) break;
        a.args.items.back().comma = p.bump_punct(",");
    }
    // One `>` at a time: the rest of a `>>` or `>=` stays for the caller.
    if (!p.is_punct(">")) return expected(p, "`,` or `>`");
    a.gt = p.bump_punct(">");
    return ok();
}

// The style decides when arguments are read: Mod takes none, Type takes them with or without `::`,
// and any other style needs the `::`, so that in `a < b` the `<` is left as a comparison.
Status parse_segment_into(Parser& p, PathStyle style, PathSegment& seg) {
    if (is_segment_ident(p)) {
        seg.ident = Ident{p.peek()->text.str(), p.peek()->span};
        p.bump();
    } else {
        TRY_ASSIGN(seg.ident, p.parse_ident());
    }
    if (style == PathStyle::Mod) return ok();
    bool turbofish = at_op(p, "::") && args_start(p, 2);
    if (!turbofish && !(style == PathStyle::Type && args_start(p, 0))) return ok();
    if (p.is_group(Delimiter::Parenthesis, turbofish ? 2 : 0)) {
        if (turbofish) p.bump_punct("::");
        // Taken after the `::`, which the stored tokens therefore omit. For angle arguments the
        // `::` is left unread instead, because parse_angle_args_into records its span in `colon2`.
        uint32_t start = p.pos();
        TRY(parse_fn_sugar(p));
        seg.args_kind = PathArgsKind::Paren;
        seg.paren = p.since(start);
        return ok();
    }
    seg.args_kind = PathArgsKind::Angle;
    return parse_angle_args_into(p, seg.angle);
}

// Segments after an optional leading `::`, appended to `path`. A `::`
// followed by `{` or `*` belongs to a use tree and ends the path.
Status parse_segments(Parser& p, PathStyle style, Path& path) {
    while (true) {
        path.segments.emplace_back();
        TRY(parse_segment_into(p, style, path.segments.back()));
        // Stops before the `::`, not after it, so for `a::{b, c}` the caller still sees `::{`. Any
        // other `::` commits to another segment, and a path ending in `::` fails there.
        if (!at_op(p, "::") || p.is_group(Delimiter::Brace, 2) || p.is_punct("*", 2)) return ok();
        p.bump_punct("::");
    }
}

// A path fragment: its content is one whole path.
COLD Status parse_path_fragment(Parser& p, PathStyle style, Path& out) {
    DEPTH_GUARD(p);
    uint32_t start = p.pos();
    TRY(parse_within_fragment(p, [&](Parser& in) { return parse_path_into(in, style, out); }));
    // Replaces the range set by the inner parse, which lies within the fragment, with one that
    // spans the fragment itself in the outer stream.
    out.tokens = p.since(start);
    return ok();
}

}  // namespace

Result<PathSegment> parse_path_segment(Parser& p, PathStyle style) {
    PathSegment seg;
    TRY(parse_segment_into(p, style, seg));
    return seg;
}

// Segments are appended and a leading `::` is only ever set, not cleared, so `out` should be a
// fresh path.
Status parse_path_into(Parser& p, PathStyle style, Path& out) {
    skip_empty_fragments(p);
    if (at_fragment(p)) return parse_path_fragment(p, style, out);
    uint32_t start = p.pos();
    if (at_op(p, "::")) out.leading_colon = p.bump_punct("::");
    TRY(parse_segments(p, style, out));
    out.tokens = p.since(start);
    return ok();
}

}  // namespace rules

using namespace rules;

Result<Path> parse_path(Parser& p, PathStyle style) {
    Path path;
    TRY(parse_path_into(p, style, path));
    return path;
}

// Joins both halves into one path. For `<T as a::B>::C` the trait gives segments `a` and `B`,
// `position` becomes 2, and `C` is appended as the third. Without `as`, the path holds only what
// follows `>::`.
Status parse_qpath(Parser& p, PathStyle style, syntax::Optional<QSelf>& qself, Path& path) {
    uint32_t start = p.pos();
    if (!p.is_punct("<")) return expected(p, "`<`");
    p.bump_punct("<");
    QSelf q;
    TRY(parse_type_into(p, true, fresh(q.ty)));
    Path out;
    if (p.eat_keyword("as")) {
        q.has_as = true;
        TRY(parse_path_into(p, PathStyle::Type, out));
        q.position = out.segments.size();
    }
    if (!p.is_punct(">")) return expected(p, q.has_as ? "`>`" : "`as` or `>`");
    p.bump_punct(">");
    if (!at_op(p, "::")) return expected(p, "`::`");
    p.bump_punct("::");
    TRY(parse_segments(p, style, out));
    // Overwrites the range stored for the trait path, so the tokens run from the opening `<` to
    // the last segment.
    out.tokens = p.since(start);
    // The outputs are assigned only once everything has parsed, so an error leaves the caller's
    // values as they were.
    qself = std::move(q);
    path = std::move(out);
    return ok();
}

Result<AngleArgs> parse_angle_args_at(Parser& p) {
    AngleArgs a;
    TRY(parse_angle_args_into(p, a));
    return a;
}

Result<GenericArgument> parse_generic_argument_at(Parser& p) {
    GenericArgument g;
    TRY(parse_generic_argument_into(p, g));
    return g;
}

// Checks the binder and returns its tokens, from `for` through `>`, without building a parameter
// list. `for<>` and a trailing comma are accepted.
Result<Tokens> parse_bound_lifetimes(Parser& p) {
    uint32_t start = p.pos();
    TRY(p.expect_keyword("for"));
    TRY(p.expect_punct("<"));
    while (!p.is_punct(">")) {
        skip_outer_attrs(p);
        if (p.is_plain_ident()) {
            // `for<T>` (non-lifetime binders) is feature-gated by rustc, not rejected.
            p.bump();
            if (at_op(p, ":")) {
                p.bump();
                TRY(parse_bounds(p));
            }
        } else {
            TRY(p.parse_lifetime());
            if (at_op(p, ":")) {
                p.bump();
                // Reads bounds such as `'b + 'c`. The list may be empty after the colon or end in
                // a `+`, since the loop simply stops when no lifetime follows.
                while (p.is_lifetime()) {
                    TRY(p.parse_lifetime());
                    if (!p.eat_punct("+")) break;
                }
            }
        }
        if (!p.eat_punct(",")) break;
    }
    if (!p.is_punct(">")) return expected(p, "`,` or `>`");
    p.bump_punct(">");
    return p.since(start);
}

Result<GenericArgument> parse_generic_argument(const TokenStream& ts) {
    return parse_all(Parser::over(ts), parse_generic_argument_at);
}

Result<AngleArgs> parse_angle_args(const TokenStream& ts) { return parse_all(Parser::over(ts), parse_angle_args_at); }

}  // namespace syntax
