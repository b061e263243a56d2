// Patterns, following rustc's parse_pat_with_range_pat.
#include "grammar.h"
#include "base/order.h"
#include "rule_util.h"

namespace syntax {

using namespace rules;

namespace {

// Finishes a node once its children are done: records its tokens and sets its height to one more
// than the tallest of its path, subpatterns and type. With subpatterns of heights 1 and 3 and
// nothing taller, the result is 4. The children's heights must be final by then, as they are read
// and not recomputed.
Status seal(Pat& pat, Tokens tokens) {
    pat.tokens = std::move(tokens);
    uint32_t h = path_height(pat.path);
    for (const Pat& s : pat.sub) h = max_of(h, s.height);
    if (pat.ty) h = max_of(h, pat.ty->height);
    pat.height = h + 1;
    if (pat.height > kMaxDepth) return too_deep(pat.tokens.first_span());
    return ok();
}

// rustc's is_pat_range_end_start: what can follow `..` as a range end.
bool range_end_start(const Parser& p, size_t n) {
    // `n` counts token trees and each punctuation character is one, so a caller standing at `..`
    // passes 2 and one at `...` passes 3.
    const Token* t = p.peek(n);
    if (!t) return false;
    if (t->is_literal()) return true;
    if (t->is_ident())
        return t->text == "true" || t->text == "false" || !is_keyword(t->text) || is_path_segment_keyword(t->text);
    syntax::StrView g = glued(p, n);
    // `<<` opens a qualified path whose own type is a qualified path.
    return g == "-" || g == "::" || g == "<" || g == "<<";
}

syntax::StrView range_op(const Parser& p) {
    // Compares the whole glued operator because `is_punct("..")` would also succeed at `..=` and
    // `...`. An empty result means there is no range operator here.
    syntax::StrView g = glued(p);
    return g == ".." || g == "..=" || g == "..." ? g : syntax::StrView();
}

// A range end: a literal, `-literal`, a path or `const { .. }`.
Status parse_range_end(Parser& p) {
    // The fragment test comes first because the peek helpers look through invisible headers and
    // would otherwise read the fragment's content as loose tokens.
    if (at_fragment(p)) return parse_within_fragment(p, parse_expr_at);
    if (p.is_ident("const") && p.is_group(Delimiter::Brace, 1))
        return Error("const blocks cannot be used as patterns", p.span());
    if (p.is_punct("<")) {
        // Range ends are parsed only to check them and move past them; the results are dropped,
        // and the range keeps its end just as part of its tokens.
        syntax::Optional<QSelf> qself;
        Path path;
        return parse_qpath(p, PathStyle::Expr, qself, path);
    }
    if (is_path_start(p)) {
        TRY(parse_path(p, PathStyle::Expr));
        return ok();
    }
    return literal_maybe_minus(p, "pattern");
}

// The operator and end after a range start (`a..=b`, `a..`).
Status parse_range_rest(Parser& p) {
    syntax::StrView op = range_op(p);
    // Taken before the operator is consumed, so that a missing end is reported at the operator.
    // `a..` may stand without an end, `a..=` may not.
    Span at = p.span();
    if (op == "...") return Error("`...` range patterns are deprecated", at);
    p.bump_punct(op);
    if (range_end_start(p, 0) || at_fragment(p)) return parse_range_end(p);
    if (op == "..=") return Error("inclusive range with no end", at);
    return ok();
}

// Stack discipline as in expr.cpp: the recursive rules parse into an out
// parameter, and branches with larger locals are COLD.
Status parse_alts_into(Parser& p, Pat& out);
Status parse_pat_into(Parser& p, bool allow_range, Pat& out);

Status push_pat(Parser& p, bool alts, Vec<Pat>& out) {
    // The element is parsed in its final place, and taken out again on failure so that `out` holds
    // only completed patterns. With `alts` false, a `|` after the pattern is left for the caller.
    out.emplace_back();
    Status s = alts ? parse_alts_into(p, out.back()) : parse_pat_into(p, true, out.back());
    if (!s) out.pop_back();
    return s;
}

// `(a, b)`, `[a, b]`, `S(a, b)` elements up to the group's end.
Status parse_pat_list(Parser& in, Vec<Pat>& out, syntax::StrView what, bool* trailing = nullptr) {
    return parse_comma_separated(in, what, trailing, [&](Parser& q) { return push_pat(q, true, out); });
}

// `{ a, b: p, ref mut c, 0: d, .. }`; every field's pattern goes to `sub`,
// a shorthand field as an identifier pattern.
COLD Status parse_struct_fields(Parser& p, Pat& pat) {
    Parser in = p.enter_group();
    while (!in.at_end()) {
        skip_outer_attrs(in);
        if (at_op(in, "..")) {
            in.bump_punct("..");
            // `..` must come last: even a comma after it is refused.
            if (!in.at_end()) return expected(in, "`}`");
            return ok();
        }
        const Token* t = in.peek();
        // A field with its own pattern is a name or a tuple index before `:`, such as `a: p` or
        // `0: d`. Going through `parse_ident` rejects keywords as names, and a literal must be an
        // integer.
        if (t && (t->is_ident() || t->is_literal()) && at_op(in, ":", 1)) {
            if (t->is_ident()) {
                TRY(in.parse_ident());
            } else if (literal_kind(t->text) != LitKind::Int) {
                return expected(in, "identifier");
            } else {
                in.bump();
            }
            in.bump();
            TRY(push_pat(in, true, pat.sub));
        } else {
            // Marked before `ref` and `mut`, so the tokens of a shorthand such as `ref mut c`
            // include them. The field does not pass through `parse_pat_into`, hence the direct
            // call to `seal` below.
            uint32_t start = in.pos();
            Pat field;
            field.kind = PatKind::Ident;
            in.eat_keyword("ref");
            in.eat_keyword("mut");
            TRY_ASSIGN(field.ident, in.parse_ident());
            TRY(seal(field, in.since(start)));
            pat.sub.push_back(std::move(field));
        }
        if (in.at_end()) break;
        if (!at_op(in, ",")) return expected(in, "`,` or `}`");
        in.bump();
    }
    return ok();
}

// The body after a path: `S { .. }` or `S(..)`.
Status parse_path_body(Parser& p, Pat& pat) {
    // The caller must have seen `{` or `(` at the cursor; whatever is not a brace is entered as a
    // tuple struct's list.
    if (p.is_group(Delimiter::Brace)) {
        pat.kind = PatKind::Struct;
        return parse_struct_fields(p, pat);
    }
    pat.kind = PatKind::TupleStruct;
    Parser in = p.enter_group();
    return parse_pat_list(in, pat.sub, "`,` or `)`");
}

// rustc's can_be_ident_pat: an identifier not followed by what would make
// it a path (`(`, `{`, `::`, `!`) or a range start.
bool can_be_ident_pat(const Parser& p) {
    // Nothing is resolved here, so a lone `None` passes as an identifier too. Other keywords, such
    // as `fn`, also pass and are then rejected by `parse_ident`.
    const Token* t = p.peek();
    if (!t || !t->is_ident()) return false;
    if (t->text == "true" || t->text == "false" || t->text == "in" || is_path_segment_keyword(t->text)) return false;
    if (p.is_group(Delimiter::Parenthesis, 1) || p.is_group(Delimiter::Brace, 1)) return false;
    syntax::StrView g = glued(p, 1);
    return g != ".." && g != "..=" && g != "..." && g != "::" && g != "!";
}

// `name [@ pattern]` after any `ref`/`mut`.
Status parse_ident_pat(Parser& p, Pat& pat, bool binding_mode) {
    pat.kind = PatKind::Ident;
    TRY_ASSIGN(pat.ident, p.parse_ident());
    if (at_op(p, "@")) {
        p.bump();
        // Takes a single pattern without alternatives, so `x @ 1 | 2` reads as `(x @ 1) | 2`,
        // while a range such as `x @ 1..=9` is taken whole.
        TRY(push_pat(p, false, pat.sub));
    }
    // Catches `ref Some(x)`. Without a binding mode, `can_be_ident_pat` has already turned away a
    // name followed by `(`.
    if (binding_mode && p.is_group(Delimiter::Parenthesis))
        return Error("expected identifier, found enum pattern", pat.ident->span);
    return ok();
}

// A pattern fragment: its content is one whole pattern, possibly the start
// of a range or the path of a struct pattern.
COLD Status parse_pat_fragment(Parser& p, Pat& pat) {
    Pat inner;
    // The fragment is parsed by itself first; only what follows it then tells whether it was a
    // complete pattern, the path of a struct pattern or the start of a range.
    TRY(parse_within_fragment(p, [&](Parser& in) { return parse_alts_into(in, inner); }));
    if (inner.kind == PatKind::Path && (p.is_group(Delimiter::Parenthesis) || p.is_group(Delimiter::Brace))) {
        // `$path(..)`, `$path { .. }`
        pat.path = std::move(inner.path);
        return parse_path_body(p, pat);
    }
    if (!range_op(p).empty() && (inner.kind == PatKind::Lit || inner.kind == PatKind::Path)) {
        // `$lo..=$hi`
        pat.kind = PatKind::Range;
        return parse_range_rest(p);
    }
    // The wrapper acts like parentheses: with `0..=9` in `$p`, `&$p` gets a child of kind Group
    // and not Range, so the ambiguity check in `parse_pat_into` lets it through.
    pat.kind = PatKind::Group;
    pat.sub.push_back(std::move(inner));
    return ok();
}

// A pattern starting with a path: a path, a struct or tuple struct, a
// range or a macro call.
COLD Status parse_path_pat(Parser& p, Pat& pat) {
    syntax::Optional<QSelf> qself;
    if (p.is_punct("<")) {
        TRY(parse_qpath(p, PathStyle::Expr, qself, pat.path));
    } else {
        TRY(parse_path_into(p, PathStyle::Expr, pat.path));
    }
    pat.kind = PatKind::Path;
    if (!qself && at_op(p, "!")) {
        p.bump();
        if (!p.is_group(Delimiter::Parenthesis) && !p.is_group(Delimiter::Bracket) && !p.is_group(Delimiter::Brace))
            return expected(p, "one of `(`, `[`, or `{`");
        // Steps over the macro's arguments as one tree, without parsing them.
        p.bump();
        pat.kind = PatKind::Macro;
    } else if (!range_op(p).empty()) {
        pat.kind = PatKind::Range;
        return parse_range_rest(p);
    } else if (p.is_group(Delimiter::Brace) || p.is_group(Delimiter::Parenthesis)) {
        return parse_path_body(p, pat);
    }
    return ok();
}

// `-1`, `'a'`, `"s"`, `true`, optionally starting a range.
COLD Status parse_lit_pat(Parser& p, Pat& pat) {
    // The last choice of `parse_pat_body`, so a token that fits no earlier branch ends up here as
    // well.
    TRY(literal_maybe_minus(p, "pattern"));
    pat.kind = PatKind::Lit;
    if (range_op(p).empty()) return ok();
    pat.kind = PatKind::Range;
    return parse_range_rest(p);
}

// `mut x`, `ref x`, `ref mut x` (and the feature-gated `mut ref x`), with
// an optional `@ pattern`.
COLD Status parse_binding(Parser& p, Pat& pat) {
    bool is_mut = p.is_ident("mut");
    p.bump();
    if (is_mut && p.is_ident("mut")) return Error("`mut` on a binding may not be repeated", p.span());
    // From here on `is_mut` means a `mut` with no `ref` after it. `mut x` keeps it true; `mut ref
    // x` clears it; `ref mut x` starts with it false and has its `mut` eaten on the next line.
    if (is_mut && p.eat_keyword("ref")) is_mut = false;
    if (!is_mut) p.eat_keyword("mut");
    if (!p.is_plain_ident()) {
        if (is_mut && !p.is_ident("ref")) return Error("`mut` must be followed by a named binding", p.span());
        return expected(p, "identifier");
    }
    return parse_ident_pat(p, pat, true);
}

// Picks the form of the pattern from its first tokens, and the order of the tests matters.
// Fragments come first because the other tests look through their headers, a lone `..` is told
// from a range before the range branch, and plain names are tried before paths.
Status parse_pat_body(Parser& p, Span at, Pat& pat) {
    syntax::StrView g = glued(p);
    if (at_fragment(p)) return parse_pat_fragment(p, pat);
    if (g == "&" || g == "&&") {
        // For `&&p` the second `&` stays at the cursor, and the recursive call below turns it into
        // an inner Reference.
        p.bump();  // one `&`: `&&p` matches a reference to a reference
        p.eat_keyword("mut");
        pat.kind = PatKind::Reference;
        pat.sub.emplace_back();
        // Ranges are refused directly under `&`, which is why this does not use `push_pat`: that
        // one allows them.
        return parse_pat_into(p, false, pat.sub.back());
    }
    if (p.is_group(Delimiter::Parenthesis)) {
        Parser in = p.enter_group();
        bool trailing = false;
        TRY(parse_pat_list(in, pat.sub, "`,` or `)`", &trailing));
        // `(a)` is a parenthesized pattern, while `(a,)`, `(..)` and `()` are tuples.
        bool paren = pat.sub.size() == 1 && !trailing && pat.sub[0].kind != PatKind::Rest;
        pat.kind = paren ? PatKind::Paren : PatKind::Tuple;
        return ok();
    }
    if (p.is_group(Delimiter::Bracket)) {
        Parser in = p.enter_group();
        pat.kind = PatKind::Slice;
        return parse_pat_list(in, pat.sub, "`,` or `]`");
    }
    // In `[a, .., b]` a comma follows, so this is a rest pattern; in `..5` a literal follows, and
    // the range branch below takes it.
    if (g == ".." && !range_end_start(p, 2)) {
        p.bump_punct("..");
        pat.kind = PatKind::Rest;
        return ok();
    }
    if (g == "..." && !range_end_start(p, 3)) return Error("unexpected `...`", at);
    if (!range_op(p).empty()) {
        // `..=b`, `..b`
        if (g == "...") return Error("range-to patterns with `...` are not allowed", at);
        p.bump_punct(g);
        pat.kind = PatKind::Range;
        return parse_range_end(p);
    }
    if (p.is_ident("_")) {
        p.bump();
        pat.kind = PatKind::Wild;
        return ok();
    }
    if (p.is_ident("mut") || p.is_ident("ref")) return parse_binding(p, pat);
    if (p.is_ident("const") && p.is_group(Delimiter::Brace, 1))
        return Error("const blocks cannot be used as patterns", p.span());
    if (can_be_ident_pat(p)) return parse_ident_pat(p, pat, false);
    // `true` and `false` are left to the literal branch.
    if (is_path_start(p) || (p.is_any_ident() && !p.is_ident("true") && !p.is_ident("false") && !p.is_ident("in")))
        return parse_path_pat(p, pat);
    return parse_lit_pat(p, pat);
}

Status parse_pat_into(Parser& p, bool allow_range, Pat& pat) {
    DEPTH_GUARD(p);
    skip_empty_fragments(p);
    // Taken after the empty fragments are skipped, so the pattern's tokens do not begin with them.
    uint32_t start = p.pos();
    Span at = p.span();
    TRY(parse_pat_body(p, at, pat));
    TRY(seal(pat, p.since(start)));
    // `&0..=9` could mean `&(0..=9)` or `(&0)..=9`.
    if (!allow_range && pat.kind == PatKind::Range)
        return Error("the range pattern here has ambiguous interpretation", at);
    return ok();
}

// Alternatives `a | b | c`, with an optional leading `|`.
Status parse_alts_into(Parser& p, Pat& out) {
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    if (at_op(p, "||")) return Error("unexpected token `||` in pattern", p.span());
    bool leading = at_op(p, "|");
    if (leading) p.bump();
    TRY(parse_pat_into(p, true, out));
    // `||` goes on to the loop too, where it is reported as an error.
    if (!at_op(p, "|") && !at_op(p, "||")) {
        // The pattern was sealed without the leading `|`, so its tokens are widened to take it in;
        // the height stays the same.
        if (leading) out.tokens = p.since(start);
        return ok();
    }
    Vec<Pat> alts;
    alts.push_back(std::move(out));
    while (true) {
        if (at_op(p, "||")) return Error("unexpected token `||` in pattern", p.span());
        if (!at_op(p, "|")) break;
        p.bump();
        // Each further alternative is parsed without its own `|`, so `a | b | c` becomes one Or
        // with three children and not a nested pair.
        TRY(push_pat(p, false, alts));
    }
    // `out` was moved into the list as the first alternative, so it is reset before it becomes the
    // Or node around them.
    out = Pat{};
    out.kind = PatKind::Or;
    out.sub = std::move(alts);
    return seal(out, p.since(start));
}

}  // namespace

// Reads one pattern without top-level alternatives; a `|` after it stays unread for the caller.
Result<Pat> parse_pat_single(Parser& p) {
    Pat pat;
    TRY(parse_pat_into(p, true, pat));
    return pat;
}

// Accepts top-level alternatives and leaves whatever follows the pattern unread.
Result<Pat> parse_pat_at(Parser& p) {
    Pat pat;
    TRY(parse_alts_into(p, pat));
    return pat;
}

Result<Pat> parse_pat(const TokenStream& ts) { return parse_all(Parser::over(ts), parse_pat_at); }

}  // namespace syntax
