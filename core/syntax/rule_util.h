// Helpers shared by the grammar rules of path.cpp, type.cpp, expr.cpp and
// pat.cpp. Not part of the syntax layer's interface.
#pragma once

#include "base/str_view.h"

#include "grammar.h"
#include "base/order.h"
#include "base/str.h"
#include "base/vec.h"

namespace syntax::rules {

// The operator rustc's parser sees at token tree n: joint punctuation glued
// the way rustc glues it ("::", "..=", "<<=", "&&", "->", ...), else the one
// character; empty when the tree is not punctuation. Matching whole
// operators keeps `a != b` from reading as the macro call `a!`, `&&=` from
// reading as `&=`, and `a..b` from reading as a field access. Every rule
// asks it, so it lives in rule_util.cpp, which is compiled with the hot path.
syntax::StrView glued(const Parser& p, size_t n = 0);

inline bool at_op(const Parser& p, syntax::StrView op, size_t n = 0) { return glued(p, n) == op; }

inline bool is_path_segment_keyword(syntax::StrView s) {
#define SYNTAX_PATH_KEYWORD(word) \
    if (s == word) return true;
#include "tokens.def"
    return false;
}

// An identifier that can be a path segment: not a keyword, or one of
// `self`, `Self`, `super`, `crate`.
inline bool is_segment_ident(const Parser& p, size_t n = 0) {
    const Token* t = p.peek(n);
    return t && t->is_ident() && (!is_keyword(t->text) || is_path_segment_keyword(t->text));
}

// `::`, `<` (a qualified path) or a segment identifier.
inline bool is_path_start(const Parser& p) {
    syntax::StrView g = glued(p);
    return g == "::" || g == "<" || g == "<<" || is_segment_ident(p);
}

// ---- Invisible groups ----------------------------------------------------
// A None-delimited group at the cursor holding tokens is a macro_rules
// fragment (`$t:ty`, `$e:expr`, ...): rules parse its content as one whole
// node, as rustc does. Groups holding nothing are skipped.

inline bool is_empty_group(const Vec<Token>& buf, uint32_t i, uint32_t end) {
    uint32_t stop = min_of<uint32_t>(end, i + 1 + buf[i].len);
    for (uint32_t k = i + 1; k < stop; ++k)
        if (!buf[k].is_group(Delimiter::None)) return false;
    return true;
}

inline Parser parser_at(const Parser& p, uint32_t pos) {
    return Parser(p.buffer(), pos, p.end(), p.end_span(), p.depth());
}

inline void skip_empty_fragments(Parser& p) {
    const Vec<Token>& buf = *p.buffer();
    uint32_t i = p.pos();
    while (i < p.end() && buf[i].is_group(Delimiter::None) && is_empty_group(buf, i, p.end()))
        i = min_of<uint32_t>(p.end(), i + 1 + buf[i].len);
    if (i != p.pos()) p.advance_to(parser_at(p, i));
}

inline bool at_fragment(const Parser& p) {
    const Token* t = p.raw();
    return t && t->is_group(Delimiter::None) && !is_empty_group(*p.buffer(), p.pos(), p.end());
}

// A parser over the content of the fragment at the cursor.
inline Parser fragment_content(const Parser& p) {
    const Token& g = *p.raw();
    uint32_t end = min_of<uint32_t>(p.end(), p.pos() + 1 + g.len);
    return Parser(p.buffer(), p.pos() + 1, end, g.span, p.depth());
}

inline void skip_fragment(Parser& p) {
    uint32_t end = min_of<uint32_t>(p.end(), p.pos() + 1 + p.raw()->len);
    p.advance_to(parser_at(p, end));
}

// "expected <what>, found <token>" at the cursor, naming a glued operator
// whole (`..=`, not `.`) and the end of a group by its closing delimiter.
inline Error expected(const Parser& p, syntax::StrView what) {
    syntax::StrView found = glued(p);
    if (p.at_end() && !p.end_span().is_call_site()) {
        // A parser over a group ends where the group does and has the
        // group's span as its end span.
        const Vec<Token>& buf = *p.buffer();
        for (uint32_t i = p.pos(); i-- > 0;) {
            if (buf[i].is_group() && i + 1 + buf[i].len == p.end() && buf[i].span == p.end_span()) {
                static constexpr syntax::StrView kClose[] = {")", "}", "]", ""};
                found = kClose[static_cast<int>(buf[i].delim)];
                break;
            }
        }
    }
    if (found.size() < 2 && !(p.at_end() && !found.empty())) return p.expected(what);
    Str message = "expected ";
    message += what;
    message += ", found `";
    message += found;
    message += '`';
    return Error(std::move(message), p.span());
}

// ---- Heights ---------------------------------------------------------------

Error too_deep(Span at);
// The largest height of the types in a path's generic arguments (0 if none).
uint32_t path_height(const Path& path);
uint32_t type_height(const Type& t);  // 1 + the largest height of its parts

// ---- Shared pieces of grammar ----------------------------------------------

// `#[...]` outer attributes, skipped (they stay in the node's tokens).
void skip_outer_attrs(Parser& p);
// rustc's can_begin_type / can_begin_expr: whether the token at the cursor
// can start a type / an expression.
bool can_begin_type(const Parser& p);
bool can_begin_expr(const Parser& p);
// A literal, `-literal`, `true` or `false`; "expected <what>" otherwise.
Status literal_maybe_minus(Parser& p, syntax::StrView what);
// One path segment with its generic arguments as allowed by `style`.
Result<PathSegment> parse_path_segment(Parser& p, PathStyle style);

// Out-parameter forms of the rules, for the recursive paths: a Result<T>
// local in every frame of a deep nesting costs more stack than the rules
// themselves. `out` must be default-constructed.
Status parse_type_into(Parser& p, bool plus, Type& out);
Status parse_path_into(Parser& p, PathStyle style, Path& out);

// The fragment at the cursor (`$e:expr` and the like), whose whole content
// `rule` must parse; then the cursor steps over it.
template <class F>
Status parse_within_fragment(Parser& p, F&& rule) {
    Parser in = fragment_content(p);
    TRY(rule(in));
    TRY(in.finish());
    skip_fragment(p);
    return ok();
}

// `a, b, c` up to the end of a group, `element` parsing each; `trailing`,
// when given, says whether a comma ended the list.
template <class F>
Status parse_comma_separated(Parser& in, syntax::StrView what, bool* trailing, F&& element) {
    if (trailing) *trailing = false;
    while (!in.at_end()) {
        TRY(element(in));
        if (trailing) *trailing = false;
        if (in.at_end()) break;
        if (!at_op(in, ",")) return expected(in, what);
        in.bump();
        if (trailing) *trailing = true;
    }
    return ok();
}

// Marks the functions whose frames must stay off the recursive paths.
#define COLD [[gnu::noinline]]

// Sets `b` to a new default value and returns it (out of line: the
// temporary the Box constructor takes would otherwise sit in the caller's
// frame).
template <class T>
COLD T& fresh(Box<T>& b) {
    b = Box<T>(T{});
    return *b;
}

}  // namespace syntax::rules
