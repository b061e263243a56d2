// Types and bounds, following rustc's parse_ty_common: `plus` says whether a
// top-level `Bound + Bound` list may follow (not after `&`, `*`, `as`, or in
// fn pointer and `Fn()` return types).
#include "grammar.h"
#include "literal.h"
#include "rule_util.h"

namespace syntax {

using namespace rules;

namespace {

struct BoundsInfo {
    size_t count = 0;
    bool any_trait = false;     // a trait bound, not only lifetimes or `use<..>`
    bool trailing_plus = false;
};

// What starts a bound; `!` and `dyn` too, to report them as rustc does.
bool can_begin_bound(const Parser& p) {
    return at_fragment(p) || is_path_start(p) || p.is_lifetime() || at_op(p, "?") || at_op(p, "!") ||
           p.is_punct("~") || p.is_ident("for") || p.is_group(Delimiter::Parenthesis) || p.is_ident("const") ||
           p.is_ident("async") || p.is_ident("use") || p.is_ident("dyn");
}

// `use<'a, T, Self>` after `use`.
Status parse_precise_captures(Parser& p) {
    TRY(p.expect_punct("<"));
    while (!p.is_punct(">")) {
        if (p.is_lifetime()) {
            TRY(p.parse_lifetime());
        } else {
            TRY(p.parse_any_ident());
        }
        if (!p.eat_punct(",")) break;
    }
    if (!p.is_punct(">")) return expected(p, "`,` or `>`");
    p.bump_punct(">");
    return ok();
}

// One bound without its parentheses: modifiers (`?`, `~const`, `const`,
// `async`), then a lifetime, `use<..>` or `for<..>` and a trait path.
Status parse_bound_inner(Parser& p, BoundsInfo& info, bool parens) {
    if (at_op(p, "!")) return Error("negative bounds are not supported", p.span());
    if (p.is_ident("dyn")) return Error("invalid `dyn` keyword", p.span());
    syntax::StrView modifier;  // empty: none
    if (p.is_punct("~") && p.is_ident("const", 1)) {
        modifier = "~const";
        p.bump();
        p.bump();
    } else if (p.is_ident("const")) {
        modifier = "const";
        p.bump();
    }
    if (p.is_ident("async")) {
        modifier = "async";
        p.bump();
    }
    if (at_op(p, "?")) {
        modifier = "?";
        p.bump();
    }
    if (p.is_lifetime()) {
        if (!modifier.empty())
            return Error(lit::cat({"`", modifier, "` may only modify trait bounds, not lifetime bounds"}), p.span());
        if (parens) return Error("lifetime bounds may not be parenthesized", p.span());
        TRY(p.parse_lifetime());
        return ok();
    }
    if (p.is_ident("use")) {
        if (!modifier.empty()) return Error(lit::cat({"`", modifier, "` may only modify trait bounds"}), p.span());
        p.bump();
        return parse_precise_captures(p);
    }
    if (p.is_ident("for")) TRY(parse_bound_lifetimes(p));
    TRY(parse_path(p, PathStyle::Type));
    info.any_trait = true;
    return ok();
}

Status parse_bound(Parser& p, BoundsInfo& info) {
    if (!p.is_group(Delimiter::Parenthesis)) return parse_bound_inner(p, info, false);
    Parser in = p.enter_group();
    TRY(parse_bound_inner(in, info, true));
    if (!in.at_end()) return expected(in, "`)`");
    return ok();
}

Result<Tokens> parse_bounds_info(Parser& p, bool plus, BoundsInfo& info) {
    uint32_t start = p.pos();
    while (can_begin_bound(p)) {
        TRY(parse_bound(p, info));
        ++info.count;
        info.trailing_plus = false;
        if (!plus || !p.is_punct("+")) break;
        p.bump();
        info.trailing_plus = true;
    }
    return p.since(start);
}

// `fn` pointer front matter, `[unsafe] [extern ["abi"]] fn`: in a type,
// `unsafe` and `extern` start nothing else.
bool at_fn_front(const Parser& p) { return p.is_ident("fn") || p.is_ident("unsafe") || p.is_ident("extern"); }

// Parses a type and appends it to `out`.
Status push_type(Parser& p, bool plus, Vec<Type>& out) {
    out.emplace_back();
    Status s = parse_type_into(p, plus, out.back());
    if (!s) out.pop_back();
    return s;
}

// One parameter of a fn pointer: `Type`, `name: Type`, or `...`.
COLD Status parse_fn_ptr_param(Parser& p, Vec<Type>& scratch) {
    skip_outer_attrs(p);
    if (at_op(p, "...")) {
        p.bump_punct("...");
        return ok();
    }
    // rustc's is_named_param: an identifier (after `&`, `&&` or `mut`)
    // followed by a single colon.
    size_t off = 0;
    if (at_op(p, "&&"))
        off = 2;
    else if (p.is_punct("&") || p.is_ident("mut"))
        off = 1;
    if (p.is_any_ident(off) && at_op(p, ":", off + 1)) {
        TRY(parse_pat_single(p));
        p.bump();
        if (at_op(p, "...")) {
            p.bump_punct("...");
            return ok();
        }
    }
    return push_type(p, true, scratch);
}

// `[unsafe] [extern "abi"] fn(params) [-> Type]`.
COLD Status parse_bare_fn(Parser& p) {
    p.eat_keyword("unsafe");
    if (p.eat_keyword("extern") && p.is_literal()) {
        if (literal_kind(p.peek()->text) != LitKind::Str) return Error("non-string ABI literal", p.span());
        p.bump();
    }
    TRY(p.expect_keyword("fn"));
    if (!p.is_group(Delimiter::Parenthesis)) return expected(p, "`(`");
    Parser in = p.enter_group();
    Vec<Type> scratch;  // the types are checked, not kept
    while (!in.at_end()) {
        TRY(parse_fn_ptr_param(in, scratch));
        scratch.clear();
        if (in.at_end()) break;
        if (!in.is_punct(",")) return expected(in, "`,` or `)`");
        in.bump();
    }
    if (at_op(p, "->")) {
        p.bump_punct("->");
        TRY(push_type(p, false, scratch));
    }
    return ok();
}

// `(T)`, `(T,)`, `(A, B)`, `()`; `(Trait) + Bound` where bounds may follow.
COLD Status parse_paren_type(Parser& p, bool plus, Type& t) {
    Parser in = p.enter_group();
    bool trailing = false;
    while (!in.at_end()) {
        TRY(push_type(in, true, t.elems));
        trailing = false;
        if (in.at_end()) break;
        if (!in.is_punct(",")) return expected(in, "`,` or `)`");
        in.bump();
        trailing = true;
    }
    if (t.elems.size() != 1 || trailing) {
        t.kind = TypeKind::Tuple;
        return ok();
    }
    if (plus && p.is_punct("+") && t.elems[0].kind == TypeKind::Path && !t.elems[0].qself) {
        p.bump();
        BoundsInfo info;
        TRY(parse_bounds_info(p, true, info));
        t.elems.clear();
        t.kind = TypeKind::TraitObject;
        return ok();
    }
    t.kind = TypeKind::Paren;
    return ok();
}

// The `N` of `[T; N]`, an expression filling the rest of the brackets.
COLD Status parse_array_len(Parser& in) {
    TRY(parse_expr_at(in));
    if (!in.at_end()) return expected(in, "`]`");
    return ok();
}

// `[T]` or `[T; N]`.
COLD Status parse_bracket_type(Parser& p, Type& t) {
    Parser in = p.enter_group();
    TRY(push_type(in, true, t.elems));
    if (in.is_punct(";")) {
        in.bump();
        TRY(parse_array_len(in));
        t.kind = TypeKind::Array;
    } else {
        if (!in.at_end()) return expected(in, "`;` or `]`");
        t.kind = TypeKind::Slice;
    }
    return ok();
}

// A type fragment: its content is one whole type.
COLD Status parse_type_fragment(Parser& p, Type& t) {
    TRY(parse_within_fragment(p, [&](Parser& in) { return push_type(in, true, t.elems); }));
    t.kind = TypeKind::Group;
    return ok();
}

// `*const T`, `*mut T`, `&'a mut T`: the pointee has no `+` bounds.
COLD Status parse_pointer(Parser& p, Type& t) {
    bool raw = p.is_punct("*");
    p.bump();  // one `&`: `&&T` is a reference to a reference
    if (raw) {
        if (!p.eat_keyword("const") && !p.eat_keyword("mut"))
            return Error("expected `mut` or `const` keyword in raw pointer type", p.span());
    } else {
        if (p.is_lifetime()) TRY(p.parse_lifetime());
        if (p.eat_keyword("mut") && p.is_lifetime()) return Error("lifetime must precede `mut`", p.span());
    }
    t.kind = raw ? TypeKind::Ptr : TypeKind::Reference;
    return push_type(p, false, t.elems);
}

// `impl Bounds`, `dyn Bounds`.
COLD Status parse_impl_dyn(Parser& p, bool plus, Span at, Type& t) {
    bool is_impl = p.is_ident("impl");
    p.bump();
    // Bounds are read greedily; a `+` where none may follow is reported.
    BoundsInfo info;
    TRY(parse_bounds_info(p, true, info));
    if (!info.any_trait)
        return Error(is_impl ? "at least one trait must be specified" : "at least one trait is required for an object type",
                     at);
    if (!plus && (info.count > 1 || info.trailing_plus)) return Error("ambiguous `+` in a type", at);
    t.kind = is_impl ? TypeKind::ImplTrait : TypeKind::TraitObject;
    return ok();
}

// `for<'a> fn(&'a u8)` or the trait object `for<'a> Trait<'a> + ..`.
COLD Status parse_for_type(Parser& p, bool plus, Type& t) {
    TRY(parse_bound_lifetimes(p));
    if (at_fn_front(p)) {
        TRY(parse_bare_fn(p));
        t.kind = TypeKind::BareFn;
        return ok();
    }
    TRY(parse_path(p, PathStyle::Type));
    if (plus && p.is_punct("+")) {
        p.bump();
        BoundsInfo info;
        TRY(parse_bounds_info(p, true, info));
    }
    t.kind = TypeKind::TraitObject;
    return ok();
}

// A path type, a macro call, or the trait object `Trait + Bounds`.
COLD Status parse_path_type(Parser& p, bool plus, Type& t) {
    if (p.is_punct("<")) {
        t.kind = TypeKind::Path;
        return parse_qpath(p, PathStyle::Type, t.qself, t.path);
    }
    TRY(parse_path_into(p, PathStyle::Type, t.path));
    t.kind = TypeKind::Path;
    if (at_op(p, "!")) {
        p.bump();
        if (!p.is_group(Delimiter::Parenthesis) && !p.is_group(Delimiter::Bracket) && !p.is_group(Delimiter::Brace))
            return expected(p, "one of `(`, `[`, or `{`");
        p.bump();
        t.kind = TypeKind::Macro;
    } else if (plus && p.is_punct("+")) {
        p.bump();
        BoundsInfo info;
        TRY(parse_bounds_info(p, true, info));
        t.kind = TypeKind::TraitObject;
        t.path = Path{};
    }
    return ok();
}

// A bare trait object starting with a lifetime or a modifier.
COLD Status parse_bare_bounds(Parser& p, bool plus, Span at, Type& t) {
    if (p.is_lifetime() && !p.is_punct("+", 2)) return Error("expected type, found lifetime", at);
    BoundsInfo info;
    TRY(parse_bounds_info(p, plus, info));
    t.kind = TypeKind::TraitObject;
    return ok();
}

COLD Error bad_plus(const Type& t, Span at) {
    Str text = to_text(t.tokens.data_begin(), t.tokens.data_end());
    return Error(lit::cat({"expected a path on the left-hand side of `+`, not `", text, "`"}), at);
}

COLD Error fn_qualifier_error(const Parser& p, Span at) {
    return Error(lit::cat({"an `fn` pointer type cannot be `", p.peek()->text, "`"}), at);
}

COLD Status parse_type_body(Parser& p, bool plus, Span at, Type& t) {
    if (at_fragment(p)) return parse_type_fragment(p, t);
    if (p.is_group(Delimiter::Parenthesis)) return parse_paren_type(p, plus, t);
    if (p.is_punct("*") || p.is_punct("&")) return parse_pointer(p, t);
    if (p.is_group(Delimiter::Bracket)) return parse_bracket_type(p, t);
    if (p.is_punct("!") || p.is_ident("_")) {
        t.kind = p.is_punct("!") ? TypeKind::Never : TypeKind::Infer;
        p.bump();
        return ok();
    }
    if (at_fn_front(p)) {
        t.kind = TypeKind::BareFn;
        return parse_bare_fn(p);
    }
    if ((p.is_ident("const") || p.is_ident("async")) && at_fn_front(parser_at(p, p.index_of(1))))
        return fn_qualifier_error(p, at);
    if (p.is_ident("for")) return parse_for_type(p, plus, t);
    if (p.is_ident("impl") || p.is_ident("dyn")) return parse_impl_dyn(p, plus, at, t);
    if (is_path_start(p)) return parse_path_type(p, plus, t);
    if (p.is_lifetime() || at_op(p, "?") || p.is_punct("~") || p.is_ident("const") || p.is_ident("async") ||
        p.is_ident("use"))
        return parse_bare_bounds(p, plus, at, t);
    if (at_op(p, "...")) return Error("unexpected `...`", at);
    if (p.is_ident("typeof")) return Error("`typeof` is a reserved keyword but unimplemented", at);
    return expected(p, "type");
}

}  // namespace

namespace rules {

Status parse_type_into(Parser& p, bool plus, Type& t) {
    DEPTH_GUARD(p);
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    Span at = p.span();
    TRY(parse_type_body(p, plus, at, t));
    t.tokens = p.since(start);
    if (plus && p.is_punct("+")) return bad_plus(t, at);
    t.height = type_height(t);
    if (t.height > kMaxDepth) return too_deep(at);
    return ok();
}

}  // namespace rules

Result<Type> parse_type_at(Parser& p) {
    Type t;
    TRY(parse_type_into(p, true, t));
    return t;
}

Result<Type> parse_type_no_bounds(Parser& p) {
    Type t;
    TRY(parse_type_into(p, false, t));
    return t;
}

Result<Type> parse_return_type(Parser& p) { return parse_type_no_bounds(p); }

Result<Tokens> parse_bounds(Parser& p) {
    BoundsInfo info;
    return parse_bounds_info(p, true, info);
}

Result<Type> parse_type(const TokenStream& ts) { return parse_all(Parser::over(ts), parse_type_at); }

}  // namespace syntax
