// Expressions, with rustc's precedence and associativity.
//
// `parse_assoc` is precedence climbing over rustc's operator table
// (`binary_op`); prefix operators bind tighter than any binary operator and
// `as`, postfix operators (`?`, `.f`, `.m()`, `(..)`, `[..]`) tighter still.
// Blocks and macro bodies stay token trees. Depth is counted once per
// nesting level (in parse_assoc and in the prefix operators), so 256 nested
// parentheses stay well inside the limit.
#include <cctype>

#include "grammar.h"
#include "literal.h"
#include "base/order.h"
#include "rule_util.h"
#include "base/str.h"

namespace syntax {

using namespace rules;

namespace {

// The restrictions rustc threads through expression parsing.
struct Ctx {
    bool no_struct = false;  // `if`/`while`/`match`/`for` heads: a `{` starts the body
    bool allow_let = false;  // `if`/`while` conditions and match guards
    bool stmt = false;       // a match arm body: a block-like expression ends it
};

Ctx no_struct_ctx(bool allow_let) {
    Ctx c;
    c.no_struct = true;
    c.allow_let = allow_let;
    return c;
}

enum class OpKind : uint8_t { Binary, Compare, Assign, Compound, Range, Cast };

struct BinOp {
    int prec;
    bool right;  // right-associative (assignments)
    OpKind kind;
};

constexpr int kPrecRange = 4;
constexpr int kPrecLet = 6;  // a `let` scrutinee stops before `&&` and `||`

// rustc's AssocOp table, keyed by the glued operator.
bool binary_op(const Parser& p, syntax::StrView g, BinOp& out) {
    struct Entry {
        syntax::StrView op;
        BinOp info;
    };
    static constexpr Entry kTable[] = {
        {"*", {13, false, OpKind::Binary}},    {"/", {13, false, OpKind::Binary}},
        {"%", {13, false, OpKind::Binary}},    {"+", {12, false, OpKind::Binary}},
        {"-", {12, false, OpKind::Binary}},    {"<<", {11, false, OpKind::Binary}},
        {">>", {11, false, OpKind::Binary}},   {"&", {10, false, OpKind::Binary}},
        {"^", {9, false, OpKind::Binary}},     {"|", {8, false, OpKind::Binary}},
        {"==", {7, false, OpKind::Compare}},   {"!=", {7, false, OpKind::Compare}},
        {"<", {7, false, OpKind::Compare}},    {">", {7, false, OpKind::Compare}},
        {"<=", {7, false, OpKind::Compare}},   {">=", {7, false, OpKind::Compare}},
        {"<-", {7, false, OpKind::Compare}},   {"&&", {6, false, OpKind::Binary}},
        {"||", {5, false, OpKind::Binary}},    {"..", {4, false, OpKind::Range}},
        {"..=", {4, false, OpKind::Range}},    {"...", {4, false, OpKind::Range}},
        {"=", {2, true, OpKind::Assign}},      {"+=", {2, true, OpKind::Compound}},
        {"-=", {2, true, OpKind::Compound}},   {"*=", {2, true, OpKind::Compound}},
        {"/=", {2, true, OpKind::Compound}},   {"%=", {2, true, OpKind::Compound}},
        {"^=", {2, true, OpKind::Compound}},   {"&=", {2, true, OpKind::Compound}},
        {"|=", {2, true, OpKind::Compound}},   {"<<=", {2, true, OpKind::Compound}},
        {">>=", {2, true, OpKind::Compound}},
    };
    if (p.is_ident("as")) {
        out = {14, false, OpKind::Cast};
        return true;
    }
    if (g.empty()) return false;  // not at punctuation: most operands end so
    for (const Entry& e : kTable) {
        if (e.op == g) {
            out = e.info;
            return true;
        }
    }
    return false;
}

bool is_comparison(const Expr& e) {
    if (e.kind != ExprKind::Binary) return false;
    for (syntax::StrView op : {"==", "!=", "<", ">", "<=", ">="})
        if (e.op == op) return true;
    return false;
}

bool is_range_sep(const Parser& p) {
    syntax::StrView g = glued(p);
    return g == ".." || g == "..=" || g == "...";
}

Span span_at(const Parser& p, uint32_t index) {
    const Vec<Token>& buf = *p.buffer();
    return index < buf.size() ? buf[index].span : p.end_span();
}

// Sets the tokens and the height (1 + the tallest part), rejecting nodes
// taller than the depth limit.
Status seal(Expr& e, Tokens tokens) {
    e.tokens = std::move(tokens);
    uint32_t h = path_height(e.path);
    for (const Expr& s : e.sub) h = max_of(h, s.height);
    for (const Type& t : e.types) h = max_of(h, t.height);
    for (const Pat& q : e.params) h = max_of(h, q.height);
    if (e.qself && e.qself->ty) h = max_of(h, e.qself->ty->height);
    e.height = h + 1;
    if (e.height > kMaxDepth) return too_deep(e.tokens.first_span());
    return ok();
}

// Sets the kind, operands and operator of a fresh node, then seals it.
Status make(const Parser& p, Expr& out, ExprKind kind, uint32_t start, Vec<Expr> sub = {},
            Str op = {}) {
    out.kind = kind;
    out.sub = std::move(sub);
    out.op = std::move(op);
    return seal(out, p.since(start));
}

// Expressions that end an arm body (or statement) without a comma.
bool block_like(const Expr& e) {
    switch (e.kind) {
    case ExprKind::If:
    case ExprKind::Match:
    case ExprKind::Loop:
    case ExprKind::While:
    case ExprKind::ForLoop:
        return true;
    case ExprKind::Block: {
        // Every block but an async one.
        const Token* t = e.tokens.data_begin();
        const Token* end = e.tokens.data_end();
        while (t && t < end && t->is_group(Delimiter::None)) ++t;
        return !(t && t < end && t->is_ident("async"));
    }
    default:
        return false;
    }
}

bool is_complete(const Expr& e, Ctx ctx) { return ctx.stmt && block_like(e); }

// The operand an expression starts with, if it starts with one.
const Expr* leftmost_operand(const Expr& e) {
    switch (e.kind) {
    case ExprKind::Binary:
    case ExprKind::Assign:
    case ExprKind::CompoundAssign:
    case ExprKind::Index:
    case ExprKind::Cast:
    case ExprKind::Try:
    case ExprKind::Await:
    case ExprKind::Field:
    case ExprKind::MethodCall:
    case ExprKind::Call:
        return e.sub.empty() ? nullptr : &e.sub[0];
    case ExprKind::Range:
        return e.has_start && !e.sub.empty() ? &e.sub[0] : nullptr;
    default:
        return nullptr;
    }
}

// Stack discipline. Rules parse into an `Expr& out` (fresh unless noted)
// and return a Status, so no Result<Expr> is live across a recursive call;
// branches with larger locals are COLD (not inlined) so that their frames
// exist only while they run. The deepest accepted nesting then stays within
// a few hundred kilobytes of stack.

Status parse_assoc(Parser& p, Ctx ctx, int min_prec, bool inclusive, Expr& out);
Status parse_prefix(Parser& p, Ctx ctx, Expr& out);

// Parses an expression and appends it to `out`.
Status push_expr(Parser& p, Ctx ctx, int min_prec, bool inclusive, Vec<Expr>& out) {
    out.emplace_back();
    Status s = parse_assoc(p, ctx, min_prec, inclusive, out.back());
    if (!s) out.pop_back();
    return s;
}

Status push_full(Parser& p, Vec<Expr>& out) { return push_expr(p, Ctx{}, 0, true, out); }

// `a, b, c` up to the end of a group, each a full expression.
Status parse_comma_list(Parser& in, Vec<Expr>& out, syntax::StrView what, bool* trailing = nullptr) {
    return parse_comma_separated(in, what, trailing, [&](Parser& q) { return push_full(q, out); });
}

// Replaces `e` by a node of `kind` over `sub` (which may hold the old `e`).
COLD Status rebuild(const Parser& p, Expr& e, ExprKind kind, Vec<Expr>&& sub, uint32_t start,
                    Str op = {}) {
    Expr n;
    TRY(make(p, n, kind, start, std::move(sub), std::move(op)));
    e = std::move(n);
    return ok();
}

// Wraps `e` in a node of `kind` with `e` as its one operand.
COLD Status enclose(const Parser& p, Expr& e, ExprKind kind, uint32_t start, Str op = {}) {
    Vec<Expr> sub;
    sub.push_back(std::move(e));
    return rebuild(p, e, kind, std::move(sub), start, std::move(op));
}

bool range_rhs_start(const Parser& p, Ctx ctx) {
    if (!can_begin_expr(p)) return false;
    // `for i in 0.. {}` loops forever; it is not `0..{}`.
    return !(ctx.no_struct && p.is_group(Delimiter::Brace));
}

// The optional end of a range whose operator (`op`, spanning `at`) has
// been read; `sub` holds the start, if any. `out` need not be fresh.
COLD Status finish_range(Parser& p, Ctx ctx, Str op, Span at, Vec<Expr> sub, uint32_t start,
                         Expr& out) {
    bool has_start = !sub.empty();
    bool has_end = false;
    if (range_rhs_start(p, ctx)) {
        ctx.stmt = false;
        TRY(push_expr(p, ctx, kPrecRange, false, sub));
        has_end = true;
    } else if (op == "..=") {
        return Error("inclusive range with no end", at);
    }
    TRY(rebuild(p, out, ExprKind::Range, std::move(sub), start, std::move(op)));
    out.has_start = has_start;
    out.has_end = has_end;
    return ok();
}

// `..`, `..b`, `..=b` in prefix position.
COLD Status parse_prefix_range(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    Str op(glued(p));
    Span at = p.span();
    if (op == "...") return Error("unexpected token: `...`", at);
    p.bump_punct(op);
    return finish_range(p, ctx, std::move(op), at, {}, start, out);
}

// ---- Postfix -------------------------------------------------------------

// A numeric literal's number and suffix: `1u8` -> ("1", "u8"), `0x1f` ->
// ("0x1f", ""), `1.5e3f32` -> ("1.5e3", "f32").
std::pair<syntax::StrView, syntax::StrView> split_number(syntax::StrView t) {
    size_t i = 0;
    auto digits = [&](bool hex) {
        while (i < t.size() && (t[i] == '_' || (hex ? std::isxdigit(static_cast<unsigned char>(t[i]))
                                                    : std::isdigit(static_cast<unsigned char>(t[i])))))
            ++i;
    };
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
        i = 2;
        digits(t[1] == 'x');
        return {t.substr(0, i), t.substr(i)};
    }
    digits(false);
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits(false);
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '_')) {
            i = j;
            digits(false);
        }
    }
    return {t.substr(0, i), t.substr(i)};
}

// The tokens [start, lit) followed by a literal `text` with the span of the
// literal at `lit`: the view of `x.0` inside `x.0.1`, whose `0.1` is one
// float token.
Tokens split_view(const Parser& p, uint32_t start, uint32_t lit, Str text) {
    const Vec<Token>& buf = *p.buffer();
    TokenStream ts;
    ts.append(buf.data() + start, buf.data() + lit);
    for (size_t i = 0; i < ts.toks.size(); ++i) {
        Token& t = ts.toks[i];
        if (t.is_group() && i + 1 + t.len > ts.toks.size()) t.len = static_cast<uint32_t>(ts.toks.size() - i - 1);
    }
    ts.literal(std::move(text), buf[lit].span);
    return Tokens::own(std::move(ts));
}

// Replaces `e` by the field access `e.member`.
COLD Status make_field(Expr& e, Ident member, Tokens tokens) {
    Expr f;
    f.kind = ExprKind::Field;
    f.sub.push_back(std::move(e));
    f.member = std::move(member);
    TRY(seal(f, std::move(tokens)));
    e = std::move(f);
    return ok();
}

// `.0`, `.0.1` (one float token, split as rustc does), `.1.` (the trailing
// dot starts the next suffix, reported by `next_dot`).
COLD Status parse_tuple_index(Parser& p, Expr& e, uint32_t start, bool& next_dot) {
    const Token& tok = *p.peek();
    uint32_t lit = p.index_of(0);
    Span at = tok.span;
    auto [number, suffix] = split_number(tok.text);
    if (!suffix.empty()) return Error("suffixes on a tuple index are invalid", at);
    if (literal_kind(tok.text) == LitKind::Int) {
        p.bump();
        return make_field(e, Ident{Str(number), at}, p.since(start));
    }
    if (number.empty() || number.find_first_of("+-") != syntax::StrView::npos)
        return Error(lit::cat({"unexpected token: `", tok.text, "`"}), at);
    size_t dot = number.find('.');
    if (dot == syntax::StrView::npos) {
        p.bump();
        return make_field(e, Ident{Str(number), at}, p.since(start));
    }
    Str first(number.substr(0, dot));
    Str second(number.substr(dot + 1));
    Tokens inner = split_view(p, start, lit, first);
    p.bump();
    TRY(make_field(e, Ident{std::move(first), at}, std::move(inner)));
    if (second.empty()) {
        next_dot = true;
        return ok();
    }
    return make_field(e, Ident{std::move(second), at}, p.since(start));
}

// `.f` or `.m::<T>(args)` applied to `base`.
COLD Status parse_member(Parser& p, Expr& base, uint32_t start) {
    uint32_t seg_start = p.pos();
    Result<PathSegment> seg = parse_path_segment(p, PathStyle::Expr);
    if (!seg) return std::move(seg).error();
    Expr e;
    e.member = seg->ident;
    e.sub.push_back(std::move(base));
    if (p.is_group(Delimiter::Parenthesis)) {
        e.kind = ExprKind::MethodCall;
        e.path.segments.push_back(std::move(*seg));
        e.path.tokens = p.since(seg_start);
        Parser in = p.enter_group();
        TRY(parse_comma_list(in, e.sub, "`,` or `)`"));
    } else {
        if (seg->args_kind == PathArgsKind::Angle)
            return Error("field expressions cannot have generic arguments", seg->angle.lt);
        if (seg->args_kind == PathArgsKind::Paren)
            return Error("field expressions cannot have generic arguments", seg->paren.first_span());
        e.kind = ExprKind::Field;
    }
    TRY(seal(e, p.since(start)));
    base = std::move(e);
    return ok();
}

// After `.`: `await`, a field, a method call or a tuple index.
COLD Status parse_dot_suffix(Parser& p, Expr& e, uint32_t start) {
    bool next_dot = true;
    while (next_dot) {
        next_dot = false;
        const Token* t = p.peek();
        if (p.is_ident("await")) {
            p.bump();
            if (p.is_group(Delimiter::Parenthesis) && p.peek()->len == 0)
                return Error("incorrect use of `await`", p.span());
            TRY(enclose(p, e, ExprKind::Await, start));
        } else if (is_segment_ident(p)) {
            TRY(parse_member(p, e, start));
        } else if (t && t->is_literal() &&
                   (literal_kind(t->text) == LitKind::Int || literal_kind(t->text) == LitKind::Float)) {
            TRY(parse_tuple_index(p, e, start, next_dot));
        } else if (!t) {
            return expected(p, "identifier");
        } else if (t->is_group()) {
            return Error(lit::cat({"unexpected token: ", describe(t)}), p.span());
        } else {
            return Error(lit::cat({"unexpected token: `", t->text, "`"}), p.span());
        }
    }
    return ok();
}

// `f(args)` or `a[i]` applied to `e`.
COLD Status parse_call_or_index(Parser& p, Expr& e, uint32_t start) {
    bool call = p.is_group(Delimiter::Parenthesis);
    Vec<Expr> sub;
    sub.push_back(std::move(e));
    Parser in = p.enter_group();
    if (call) {
        TRY(parse_comma_list(in, sub, "`,` or `)`"));
    } else {
        TRY(push_full(in, sub));
        if (!in.at_end()) return expected(in, "`]`");
    }
    return rebuild(p, e, call ? ExprKind::Call : ExprKind::Index, std::move(sub), start);
}

// Postfix operators applied to `e` (not fresh).
Status parse_postfix(Parser& p, Ctx ctx, Expr& e, uint32_t start) {
    while (true) {
        syntax::StrView g = glued(p);
        if (g == "?") {
            p.bump();
            TRY(enclose(p, e, ExprKind::Try, start));
        } else if (g == ".") {
            p.bump();
            TRY(parse_dot_suffix(p, e, start));
        } else if (is_complete(e, ctx) ||
                   (!p.is_group(Delimiter::Parenthesis) && !p.is_group(Delimiter::Bracket))) {
            return ok();
        } else {
            TRY(parse_call_or_index(p, e, start));
        }
    }
}

// ---- Casts ---------------------------------------------------------------

// The type after `as` (no `+` bounds), applied to `lhs` (not fresh). As in
// rustc, `x as usize < y` reads `usize<` as the start of generic arguments
// and is rejected, and a postfix operator right after the type is an error.
COLD Status parse_cast(Parser& p, Expr& lhs, uint32_t start) {
    Parser fork = p;
    auto ty = parse_type_no_bounds(fork);
    if (!ty) {
        Parser retry = p;
        auto path = parse_path(retry, PathStyle::Expr);
        if (path) {
            syntax::StrView g = glued(retry);
            Str name = to_text(path->tokens.data_begin(), path->tokens.data_end());
            if (g == "<")
                return Error(lit::cat({"`<` is interpreted as a start of generic arguments for `", name,
                                       "`, not a comparison"}),
                             retry.span());
            if (g == "<<")
                return Error(
                    lit::cat({"`<<` is interpreted as a start of generic arguments for `", name, "`, not a shift"}),
                    retry.span());
        }
        return std::move(ty).error();
    }
    p.advance_to(fork);
    Expr e;
    e.kind = ExprKind::Cast;
    e.sub.push_back(std::move(lhs));
    e.types.push_back(std::move(*ty));
    TRY(seal(e, p.since(start)));
    lhs = std::move(e);
    syntax::StrView what;
    syntax::StrView g = glued(p);
    if (g == "?") {
        what = "`?`";
    } else if (g == ".") {
        if (p.is_ident("await", 1))
            what = "`.await`";
        else if (p.is_group(Delimiter::Parenthesis, 2) || at_op(p, "::", 2))
            what = "a method call";
        else
            what = "a field access";
    } else if (p.is_group(Delimiter::Bracket)) {
        what = "indexing";
    } else if (p.is_group(Delimiter::Parenthesis)) {
        what = "a function call";
    }
    if (!what.empty()) return Error(lit::cat({"cast cannot be followed by ", what}), span_at(p, start));
    return ok();
}

// ---- Primary expressions -------------------------------------------------

Status parse_block_expr(Parser& p, uint32_t start, Expr& out) {
    if (!p.is_group(Delimiter::Brace)) return expected(p, "`{`");
    p.bump();
    return make(p, out, ExprKind::Block, start);
}

// Whether the `{` after a path in a no-struct context can only be a struct
// literal (rustc's is_certainly_not_a_block): `{ a, `, `{ a: b, `, `{ a: 1`.
bool certainly_struct(const Parser& p) {
    if (!p.is_group(Delimiter::Brace)) return false;
    uint32_t i = p.index_of(0);
    const Token& g = *p.peek();
    Parser in(p.buffer(), i + 1, i + 1 + g.len, g.span, p.depth());
    if (!in.is_any_ident()) return false;
    if (at_op(in, ",", 1)) return true;
    if (!at_op(in, ":", 1)) return false;
    if (at_op(in, ",", 3)) return true;
    return !can_begin_type(parser_at(in, in.index_of(2)));
}

// `Path { a, b: c, 0: d, ..base }` after the path.
Status parse_struct_fields(Parser& p) {
    Parser in = p.enter_group();
    Vec<Expr> values;  // kept only while parsing
    while (!in.at_end()) {
        skip_outer_attrs(in);
        if (at_op(in, "..")) {
            in.bump_punct("..");
            if (in.at_end()) return ok();  // `S { .. }`: default field values
            TRY(push_full(in, values));
            if (at_op(in, ",")) return Error("cannot use a comma after the base struct", in.span());
            if (!in.at_end()) return expected(in, "`}`");
            return ok();
        }
        const Token* t = in.peek();
        if (t && t->is_literal() && at_op(in, ":", 1)) {
            if (literal_kind(t->text) != LitKind::Int || !split_number(t->text).second.empty())
                return expected(in, "identifier");
            in.bump();
            in.bump();
            TRY(push_full(in, values));
        } else {
            TRY(in.parse_ident());
            if (at_op(in, ":")) {
                in.bump();
                TRY(push_full(in, values));
            }
        }
        values.clear();
        if (in.at_end()) break;
        if (!at_op(in, ",")) return expected(in, "`,` or `}`");
        in.bump();
    }
    return ok();
}

// A path, qualified path, macro call or struct literal.
COLD Status parse_path_start(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    if (p.is_punct("<")) {
        TRY(parse_qpath(p, PathStyle::Expr, out.qself, out.path));
    } else {
        TRY_ASSIGN(out.path, parse_path(p, PathStyle::Expr));
    }
    ExprKind kind = ExprKind::Path;
    if (at_op(p, "!")) {
        if (out.qself) return Error("macros cannot use qualified paths", span_at(p, start));
        p.bump();
        if (!p.is_group(Delimiter::Parenthesis) && !p.is_group(Delimiter::Bracket) && !p.is_group(Delimiter::Brace))
            return expected(p, "one of `(`, `[`, or `{`");
        p.bump();
        kind = ExprKind::Macro;
    } else if (p.is_group(Delimiter::Brace) && (!ctx.no_struct || certainly_struct(p))) {
        if (ctx.no_struct) return Error("struct literals are not allowed here", span_at(p, start));
        TRY(parse_struct_fields(p));
        kind = ExprKind::Struct;
    }
    return make(p, out, kind, start);
}

// One closure parameter: attributes, a pattern and an optional `: Type`.
COLD Status parse_closure_param(Parser& p, Vec<Pat>& params) {
    uint32_t start = p.pos();
    skip_outer_attrs(p);
    bool attrs = p.pos() != start;
    TRY_ASSIGN(Pat pat, parse_pat_single(p));
    if (at_op(p, ":")) {
        p.bump();
        TRY_ASSIGN(Type ty, parse_type_at(p));
        Pat typed;
        typed.kind = PatKind::Type;
        typed.height = max_of(pat.height, ty.height) + 1;
        typed.sub.push_back(std::move(pat));
        typed.ty = Box<Type>(std::move(ty));
        pat = std::move(typed);
        if (pat.height > kMaxDepth) return too_deep(span_at(p, start));
        attrs = true;
    }
    if (attrs) pat.tokens = p.since(start);
    params.push_back(std::move(pat));
    return ok();
}

// `-> Type { body }`: an explicit return type needs a block body.
COLD Status parse_closure_return(Parser& p, Expr& e) {
    p.bump_punct("->");
    TRY_ASSIGN(Type ret, parse_type_at(p));
    e.types.push_back(std::move(ret));
    e.sub.emplace_back();
    return parse_block_expr(p, p.pos(), e.sub.back());
}

// `|a, b: T| body`, `move ||`, `async move |x|`, `static ||`, `for<'a> |x|`,
// `|x| -> T { .. }`.
COLD Status parse_closure(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    if (p.is_ident("for")) TRY(parse_bound_lifetimes(p));
    p.eat_keyword("const");
    if (p.is_ident("static")) {
        out.static_kw = p.span();
        p.bump();
    }
    if (p.is_ident("async")) {
        out.async_kw = p.span();
        p.bump();
    }
    if (p.is_ident("move")) {
        out.move_kw = p.span();
        p.bump();
    }
    syntax::StrView g = glued(p);
    if (g == "||") {
        p.bump_punct("||");
    } else if (g == "|") {
        p.bump();
        // The closing `|` may be the first half of `||` (`|a||b| a + b`).
        while (!p.is_punct("|")) {
            TRY(parse_closure_param(p, out.params));
            if (at_op(p, ",")) {
                p.bump();
            } else if (!p.is_punct("|")) {
                return expected(p, "`,` or `|`");
            }
        }
        p.bump();
    } else {
        return expected(p, "one of `|` or `||`");
    }
    if (at_op(p, "->")) {
        TRY(parse_closure_return(p, out));
    } else {
        ctx.stmt = false;
        ctx.allow_let = false;
        TRY(push_expr(p, ctx, 0, true, out.sub));
    }
    out.kind = ExprKind::Closure;
    return seal(out, p.since(start));
}

// rustc's check of `let` in a condition: only the condition itself and the
// operands of a `&&` chain may be `let`s.
COLD Status check_lets(const Expr& e, bool allowed, bool under_or) {
    if (e.kind == ExprKind::Let) {
        if (under_or) return Error("`||` operators are not supported in let chain conditions", e.tokens.first_span());
        if (!allowed) return Error("expected expression, found `let` statement", e.tokens.first_span());
    }
    bool and_chain = e.kind == ExprKind::Binary && e.op == "&&";
    bool or_chain = e.kind == ExprKind::Binary && e.op == "||";
    for (const Expr& s : e.sub) TRY(check_lets(s, allowed && and_chain, under_or || or_chain));
    return ok();
}

// An `if`/`while` condition or a match guard.
Status parse_cond(Parser& p, Ctx ctx = no_struct_ctx(true)) {
    Vec<Expr> cond;
    TRY(push_expr(p, ctx, 0, true, cond));
    return check_lets(cond[0], true, false);
}

Status expect_block(Parser& p) {
    if (!p.is_group(Delimiter::Brace)) return expected(p, "`{`");
    p.bump();
    return ok();
}

// `if c {} else if c {} else {}`: one loop, so long chains use no stack.
Status parse_if(Parser& p) {
    while (true) {
        p.bump();  // `if`
        TRY(parse_cond(p));
        TRY(expect_block(p));
        if (!p.eat_keyword("else")) return ok();
        if (!p.is_ident("if")) return expect_block(p);
    }
}

// One arm: `pat [if guard] => body [,]`.
COLD Status parse_arm(Parser& in) {
    skip_outer_attrs(in);
    TRY(parse_pat_at(in));
    Vec<Expr> parts;
    if (in.eat_keyword("if")) {
        Ctx guard;
        guard.allow_let = true;
        TRY(parse_cond(in, guard));
    }
    if (!at_op(in, "=>")) return expected(in, "`=>`");
    in.bump_punct("=>");
    Ctx body_ctx;
    body_ctx.stmt = true;
    TRY(push_expr(in, body_ctx, 0, true, parts));
    if (at_op(in, ",")) {
        in.bump();
    } else if (!block_like(parts.back()) && !in.at_end()) {
        return Error("expected `,` following `match` arm", in.span());
    }
    return ok();
}

Status parse_match(Parser& p) {
    p.bump();  // `match`
    Vec<Expr> scrutinee;
    TRY(push_expr(p, no_struct_ctx(false), 0, true, scrutinee));
    if (!p.is_group(Delimiter::Brace)) return expected(p, "`{`");
    Parser in = p.enter_group();
    while (in.is_punct("#") && in.is_punct("!", 1) && in.is_group(Delimiter::Bracket, 2)) {
        in.bump();
        in.bump();
        in.bump();
    }
    while (!in.at_end()) TRY(parse_arm(in));
    return ok();
}

Status parse_for(Parser& p) {
    p.bump();  // `for`
    TRY(parse_pat_at(p));
    if (!p.eat_keyword("in")) return Error("missing `in` in `for` loop", p.span());
    Vec<Expr> iter;
    TRY(push_expr(p, no_struct_ctx(false), 0, true, iter));
    return expect_block(p);
}

// `'a: loop {}`, `'a: while ..`, `'a: for ..`, `'a: {}`.
COLD Status parse_labeled(Parser& p, uint32_t start, Expr& out) {
    TRY(p.parse_lifetime());
    if (!at_op(p, ":")) return Error("labeled expression must be followed by `:`", span_at(p, start));
    p.bump();
    ExprKind kind = ExprKind::Block;
    if (p.is_ident("loop")) {
        p.bump();
        TRY(expect_block(p));
        kind = ExprKind::Loop;
    } else if (p.is_ident("while")) {
        p.bump();
        TRY(parse_cond(p));
        TRY(expect_block(p));
        kind = ExprKind::While;
    } else if (p.is_ident("for")) {
        TRY(parse_for(p));
        kind = ExprKind::ForLoop;
    } else if (p.is_group(Delimiter::Brace)) {
        p.bump();
    } else {
        return expected(p, "`while`, `for`, `loop` or `{` after a label");
    }
    return make(p, out, kind, start);
}

// `return`, `yield`, `become`, `break ['a]`: an operand when one can start.
COLD Status parse_jump(Parser& p, Ctx ctx, ExprKind kind, uint32_t start, Expr& out) {
    p.bump();
    if (kind == ExprKind::Break) {
        if (p.is_lifetime()) {
            Span label = p.span();
            TRY(p.parse_lifetime());
            if (at_op(p, ":"))
                return Error(
                    "parentheses are required around this expression to avoid confusion with a labeled break "
                    "expression",
                    label);
        }
        if (ctx.no_struct && p.is_group(Delimiter::Brace)) return make(p, out, kind, start);
    }
    if (can_begin_expr(p) || kind == ExprKind::Become) TRY(push_full(p, out.sub));
    return make(p, out, kind, start, std::move(out.sub));
}

COLD Status parse_let(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    if (!ctx.allow_let) return Error("expected expression, found `let` statement", p.span());
    p.bump();
    TRY(parse_pat_at(p));
    if (at_op(p, "==")) return Error("expected `=`, found `==`", p.span());
    if (!at_op(p, "=")) return expected(p, "`=`");
    p.bump();
    ctx.allow_let = false;
    ctx.stmt = false;
    TRY(push_expr(p, ctx, kPrecLet, false, out.sub));
    return make(p, out, ExprKind::Let, start, std::move(out.sub));
}

// `(x)` is a parenthesised expression, `()`, `(x,)` and `(a, b)` tuples.
Status parse_paren(Parser& p, uint32_t start, Expr& out) {
    Parser in = p.enter_group();
    bool trailing = false;
    TRY(parse_comma_list(in, out.sub, "`,` or `)`", &trailing));
    ExprKind kind = out.sub.size() == 1 && !trailing ? ExprKind::Paren : ExprKind::Tuple;
    return make(p, out, kind, start, std::move(out.sub));
}

// `[a, b]` or `[x; n]`.
COLD Status parse_array(Parser& p, uint32_t start, Expr& out) {
    Parser in = p.enter_group();
    if (in.at_end()) return make(p, out, ExprKind::Array, start);
    TRY(push_full(in, out.sub));
    if (at_op(in, ";")) {
        in.bump();
        TRY(push_full(in, out.sub));
        if (!in.at_end()) return expected(in, "`]`");
        return make(p, out, ExprKind::Repeat, start, std::move(out.sub));
    }
    if (!in.at_end()) {
        if (!at_op(in, ",")) return expected(in, "`,`, `;` or `]`");
        in.bump();
        TRY(parse_comma_list(in, out.sub, "`,` or `]`"));
    }
    return make(p, out, ExprKind::Array, start, std::move(out.sub));
}

// A macro_rules fragment: its content is one expression.
COLD Status parse_fragment(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    DEPTH_GUARD(p);
    TRY(parse_within_fragment(p, [&](Parser& in) { return push_full(in, out.sub); }));
    // `$path { .. }`: a struct literal named by a path fragment.
    Expr& inner = out.sub[0];
    if (inner.kind == ExprKind::Path && p.is_group(Delimiter::Brace) && !ctx.no_struct) {
        out.qself = std::move(inner.qself);
        out.path = std::move(inner.path);
        out.sub.clear();
        TRY(parse_struct_fields(p));
        return make(p, out, ExprKind::Struct, start);
    }
    return make(p, out, ExprKind::Group, start, std::move(out.sub));
}

COLD Status parse_keyword_expr(Parser& p, Ctx ctx, bool allow_let, uint32_t start, Expr& out) {
    syntax::StrView kw = p.peek()->text;
    if (kw == "move" || kw == "static") return parse_closure(p, ctx, start, out);
    if (kw == "if") {
        TRY(parse_if(p));
        return make(p, out, ExprKind::If, start);
    }
    if (kw == "for") {
        if (at_op(p, "<", 1)) return parse_closure(p, ctx, start, out);
        TRY(parse_for(p));
        return make(p, out, ExprKind::ForLoop, start);
    }
    if (kw == "while") {
        p.bump();
        TRY(parse_cond(p));
        TRY(expect_block(p));
        return make(p, out, ExprKind::While, start);
    }
    if (kw == "loop") {
        p.bump();
        TRY(expect_block(p));
        return make(p, out, ExprKind::Loop, start);
    }
    if (kw == "match") {
        TRY(parse_match(p));
        return make(p, out, ExprKind::Match, start);
    }
    if (kw == "unsafe") {
        p.bump();
        return parse_block_expr(p, start, out);
    }
    // `try!(..)`: the macro of 2015-edition crates, where `try` is no
    // keyword; a `try` block always reads `try {`.
    if (kw == "try" && at_op(p, "!", 1)) {
        out.path.segments.emplace_back();
        out.path.segments.back().ident = Ident{p.peek()->text.str(), p.peek()->span};
        p.bump();
        out.path.tokens = p.since(start);
        p.bump();
        if (!p.is_group(Delimiter::Parenthesis) && !p.is_group(Delimiter::Bracket) && !p.is_group(Delimiter::Brace))
            return expected(p, "one of `(`, `[`, or `{`");
        p.bump();
        return make(p, out, ExprKind::Macro, start);
    }
    if ((kw == "const" || kw == "try") && p.is_group(Delimiter::Brace, 1)) {
        p.bump();
        return parse_block_expr(p, start, out);
    }
    if (kw == "const" && (at_op(p, "|", 1) || at_op(p, "||", 1) || p.is_ident("move", 1) || p.is_ident("async", 1) ||
                          p.is_ident("static", 1)))
        return parse_closure(p, ctx, start, out);
    if (kw == "async") {
        // `async {}` and `async move {}` are blocks, the rest closures.
        if (p.is_group(Delimiter::Brace, 1) || (p.is_ident("move", 1) && p.is_group(Delimiter::Brace, 2))) {
            p.bump();
            p.eat_keyword("move");
            return parse_block_expr(p, start, out);
        }
        return parse_closure(p, ctx, start, out);
    }
    if (kw == "return") return parse_jump(p, ctx, ExprKind::Return, start, out);
    if (kw == "break") return parse_jump(p, ctx, ExprKind::Break, start, out);
    if (kw == "yield") return parse_jump(p, ctx, ExprKind::Yield, start, out);
    if (kw == "become") return parse_jump(p, ctx, ExprKind::Become, start, out);
    if (kw == "continue") {
        p.bump();
        if (p.is_lifetime()) TRY(p.parse_lifetime());
        return make(p, out, ExprKind::Continue, start);
    }
    if (kw == "let") {
        ctx.allow_let = allow_let;
        return parse_let(p, ctx, start, out);
    }
    ExprKind kind = kw == "_" ? ExprKind::Infer : ExprKind::Lit;
    if (kind == ExprKind::Lit && kw != "true" && kw != "false") return expected(p, "expression");
    p.bump();
    return make(p, out, kind, start);
}

Status parse_primary(Parser& p, Ctx ctx, Expr& out) {
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    if (at_fragment(p)) return parse_fragment(p, ctx, start, out);
    const Token* t = p.peek();
    if (!t) return expected(p, "expression");
    // `let` is allowed directly in a condition, not inside its operands.
    bool allow_let = ctx.allow_let;
    ctx.allow_let = false;
    if (t->is_literal()) {
        p.bump();
        return make(p, out, ExprKind::Lit, start);
    }
    if (p.is_group(Delimiter::Parenthesis)) return parse_paren(p, start, out);
    if (p.is_group(Delimiter::Brace)) return parse_block_expr(p, start, out);
    syntax::StrView g = glued(p);
    if (g == "|" || g == "||") return parse_closure(p, ctx, start, out);
    if (p.is_group(Delimiter::Bracket)) return parse_array(p, start, out);
    if (is_path_start(p)) return parse_path_start(p, ctx, start, out);
    if (p.is_lifetime()) return parse_labeled(p, start, out);
    if (!t->is_ident()) return expected(p, "expression");
    return parse_keyword_expr(p, ctx, allow_let, start, out);
}

// `-x`, `!x`, `*x`: the operand is a prefix expression (no `as`, no binary
// operator).
Status parse_unary(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    DEPTH_GUARD(p);
    syntax::StrView op = glued(p);
    p.bump();
    TRY(parse_prefix(p, ctx, out));
    return enclose(p, out, ExprKind::Unary, start, Str(op));
}

// `&x`, `&&x`, `&mut x`, `&raw const x`, `&raw mut x`, `&..x`.
Status parse_reference(Parser& p, Ctx ctx, uint32_t start, Expr& out) {
    DEPTH_GUARD(p);
    p.bump();  // one `&`: `&&x` is a reference to a reference
    if (p.is_lifetime() && !at_op(p, ":", 2))
        return Error("borrow expressions cannot be annotated with lifetimes", p.span());
    syntax::StrView op = "&";
    if (p.is_ident("raw") && p.is_ident("const", 1)) {
        op = "&raw const";
    } else if (p.is_ident("raw") && p.is_ident("mut", 1)) {
        op = "&raw mut";
    } else if (p.is_ident("mut")) {
        op = "&mut";
    }
    for (size_t words = op == "&" ? 0 : op == "&mut" ? 1 : 2; words > 0; --words) p.bump();
    TRY(parse_prefix(p, ctx, out));
    return enclose(p, out, ExprKind::Reference, start, Str(op));
}

// Prefix operators (a prefix range among them), then a primary expression
// and its postfix operators.
Status parse_prefix(Parser& p, Ctx ctx, Expr& out) {
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    skip_outer_attrs(p);
    bool attrs = p.pos() != start;
    if (!at_fragment(p)) {
        if (is_range_sep(p)) return parse_prefix_range(p, ctx, start, out);
        syntax::StrView g = glued(p);
        if (g == "!" || g == "-" || g == "*") return parse_unary(p, ctx, start, out);
        if (g == "&" || g == "&&") return parse_reference(p, ctx, start, out);
        if (g == "+" && p.is_literal(1)) return Error("leading `+` is not supported", p.span());
    }
    TRY(parse_primary(p, ctx, out));
    if (attrs) out.tokens = p.since(start);  // attributes belong to the expression
    return parse_postfix(p, ctx, out, start);
}

// The binary operators after `lhs` (not fresh), by precedence climbing:
// operators binding tighter than `min_prec` (or as tight, when `inclusive`)
// extend it.
COLD Status parse_binary_rest(Parser& p, Ctx ctx, int min_prec, bool inclusive, Expr& lhs, uint32_t start) {
    while (true) {
        syntax::StrView g = glued(p);
        BinOp op;
        if (!binary_op(p, g, op)) return ok();
        if (inclusive ? op.prec < min_prec : op.prec <= min_prec) return ok();
        Span at = p.span();
        if (g == "...") return Error("unexpected token: `...`", at);
        if (g == "<-") return Error("unexpected token: `<-`", at);
        if (op.kind == OpKind::Cast) {
            p.bump();
            TRY(parse_cast(p, lhs, start));
            continue;
        }
        Str op_text(g);
        p.bump_punct(g);
        if (op.kind == OpKind::Compare && is_comparison(lhs))
            return Error("comparison operators cannot be chained", at);
        Ctx rhs_ctx = ctx;
        rhs_ctx.stmt = false;
        if (op.kind == OpKind::Assign || op.kind == OpKind::Compound) rhs_ctx.allow_let = false;
        Vec<Expr> sub;
        sub.push_back(std::move(lhs));
        // Ranges do not chain: `a..b..c` leaves `..c` unparsed.
        if (op.kind == OpKind::Range) return finish_range(p, rhs_ctx, std::move(op_text), at, std::move(sub), start, lhs);
        TRY(push_expr(p, rhs_ctx, op.prec, op.right, sub));
        ExprKind kind = op.kind == OpKind::Assign     ? ExprKind::Assign
                        : op.kind == OpKind::Compound ? ExprKind::CompoundAssign
                                                      : ExprKind::Binary;
        TRY(rebuild(p, lhs, kind, std::move(sub), start, std::move(op_text)));
    }
}

Status parse_assoc(Parser& p, Ctx ctx, int min_prec, bool inclusive, Expr& out) {
    DEPTH_GUARD(p);
    skip_empty_fragments(p);
    uint32_t start = p.pos();
    TRY(parse_prefix(p, ctx, out));
    // A prefix range takes no operator after it: `..a = b` is not an assignment.
    if (is_complete(out, ctx) || (out.kind == ExprKind::Range && !out.has_start)) return ok();
    return parse_binary_rest(p, ctx, min_prec, inclusive, out, start);
}

Result<Expr> parse_top(Parser& p, Ctx ctx) {
    Expr e;
    TRY(parse_assoc(p, ctx, 0, true, e));
    return e;
}

}  // namespace

Result<Expr> parse_expr_at(Parser& p) { return parse_top(p, Ctx{}); }

Result<Expr> parse_expr_no_struct(Parser& p) { return parse_top(p, no_struct_ctx(false)); }

Result<Tokens> parse_block(Parser& p) {
    if (!p.is_group(Delimiter::Brace)) return expected(p, "`{`");
    uint32_t start = p.pos();
    p.bump();
    return p.since(start);
}

Result<Expr> parse_expr(const Tokens& t, Span end_span) { return parse_all(Parser::over(t, end_span), parse_expr_at); }

Result<Expr> parse_expr(const TokenStream& ts) { return parse_all(Parser::over(ts), parse_expr_at); }

bool ends_early_as_statement(const Expr& e) {
    // Iterative: the chain is as long as the expression is deep.
    for (const Expr* op = leftmost_operand(e); op; op = leftmost_operand(*op))
        if (block_like(*op)) return true;
    return false;
}

}  // namespace syntax
