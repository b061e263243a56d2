// Printing of expressions and patterns, and the parenthesised rendering
// that shows how an expression was grouped.
//
// parenthesized format: every compound node is wrapped in `(` `)`, its
// operands rendered the same way:
//   binary, assignment    (L op R)           unary, reference  (-X) (&mut X)
//   cast                  (X as T)           range             (A..B) (..=B) (A..)
//   call                  (F(A, B))          method call       (R.m(A)) (R.m::<T>(A))
//   field, tuple index    (X.f) (X.0)        index             (X[I])
//   `?`, `.await`         (X?) (X.await)     tuple, array      (A, B) (A,) [A, B] [A; N]
//   closure, jump, let    (HEAD BODY): HEAD is the text before the operand,
//                         `| x |`, `move | x | -> T`, `break 'a`, `let Some (x) =`
// An invisible group renders as its content. Everything else (paths,
// literals, blocks, `if`, `match`, loops, macros, struct literals, `(x)`
// parentheses as written, jumps without a value) is the text of its tokens
// as to_text writes it, and so are types.
#include <cctype>

#include "print.h"

namespace syntax {

void print(const Expr& e, TokenStream& out) { e.tokens.append_to(out); }

void print(const Pat& p, TokenStream& out) { p.tokens.append_to(out); }

namespace {

// Whether an operand at `index` of a `parent` node binds tighter than an
// expression whose own operator binds loosely (`+`, `as`, `-x`, `..`, `=`,
// a closure or jump) would.
bool binds_tightly(ExprKind parent, size_t index) {
    switch (parent) {
    case ExprKind::Binary:
    case ExprKind::Unary:
    case ExprKind::Reference:
    case ExprKind::Cast:
    case ExprKind::Try:
    case ExprKind::Await:
    case ExprKind::Field:
    case ExprKind::Range:
        return true;
    case ExprKind::Index:
    case ExprKind::MethodCall:
    case ExprKind::Call:
        return index == 0;  // the arguments and the index are delimited
    default:
        return false;
    }
}

bool binds_loosely(ExprKind kind) {
    switch (kind) {
    case ExprKind::Binary:
    case ExprKind::Assign:
    case ExprKind::CompoundAssign:
    case ExprKind::Range:
    case ExprKind::Cast:
    case ExprKind::Unary:
    case ExprKind::Reference:
    case ExprKind::Closure:
    case ExprKind::Let:
    case ExprKind::Return:
    case ExprKind::Break:
    case ExprKind::Yield:
    case ExprKind::Become:
        return true;
    default:
        return false;
    }
}

// Turns the invisible group headers of `e`'s fragment operands into
// parentheses in `out`, which holds `e`'s tokens from `at` on (`root` is
// the node they start with). Recursion follows the tree, whose height the
// parser bounds.
void parenthesize_fragments(const Expr& e, const Expr& root, Vec<Token>& out, size_t at) {
    for (size_t i = 0; i < e.sub.size(); ++i) {
        const Expr& c = e.sub[i];
        if (c.kind == ExprKind::Group && binds_tightly(e.kind, i) && !c.sub.empty() && binds_loosely(c.sub[0].kind) &&
            c.tokens.buf == root.tokens.buf && c.tokens.begin >= root.tokens.begin && c.tokens.begin < root.tokens.end) {
            Token& header = out[at + (c.tokens.begin - root.tokens.begin)];
            if (header.is_group(Delimiter::None)) header.delim = Delimiter::Parenthesis;
        }
        parenthesize_fragments(c, root, out, at);
    }
}

}  // namespace

TokenStream print_keeping_fragment_groups(const Expr& e) {
    TokenStream out;
    print(e, out);
    if (!e.tokens.empty() && out.size() == e.tokens.end - e.tokens.begin) parenthesize_fragments(e, e, out.toks, 0);
    return out;
}

namespace {

Str text(const Tokens& t) { return to_text(t.data_begin(), t.data_end()); }

// The text of `e`'s tokens before those of its operand `child`.
Str head(const Expr& e, const Expr& child) {
    if (e.tokens.empty() || child.tokens.buf != e.tokens.buf || child.tokens.begin < e.tokens.begin ||
        child.tokens.begin > e.tokens.end)
        return text(e.tokens);
    return to_text(e.tokens.data_begin(), e.tokens.buf->data() + child.tokens.begin);
}

void render(const Expr& e, Str& out);

void render_list(const Vec<Expr>& items, size_t from, Str& out) {
    for (size_t i = from; i < items.size(); ++i) {
        if (i > from) out += ", ";
        render(items[i], out);
    }
}

void render(const Expr& e, Str& out) {
    const auto& s = e.sub;
    switch (e.kind) {
    case ExprKind::Binary:
    case ExprKind::Assign:
    case ExprKind::CompoundAssign:
        if (s.size() != 2) break;
        out += '(';
        render(s[0], out);
        out += ' ';
        out += e.op;
        out += ' ';
        render(s[1], out);
        out += ')';
        return;
    case ExprKind::Unary:
    case ExprKind::Reference:
        if (s.size() != 1) break;
        out += '(';
        out += e.op;
        if (!e.op.empty() && std::isalpha(static_cast<unsigned char>(e.op.back()))) out += ' ';
        render(s[0], out);
        out += ')';
        return;
    case ExprKind::Cast:
        if (s.size() != 1 || e.types.size() != 1) break;
        out += '(';
        render(s[0], out);
        out += " as ";
        out += text(e.types[0].tokens);
        out += ')';
        return;
    case ExprKind::Range:
        out += '(';
        if (e.has_start && !s.empty()) render(s[0], out);
        out += e.op;
        if (e.has_end && !s.empty()) render(s.back(), out);
        out += ')';
        return;
    case ExprKind::Call:
        if (s.empty()) break;
        out += '(';
        render(s[0], out);
        out += '(';
        render_list(s, 1, out);
        out += "))";
        return;
    case ExprKind::MethodCall:
        if (s.empty() || !e.member) break;
        out += '(';
        render(s[0], out);
        out += '.';
        if (!e.path.segments.empty() && e.path.segments[0].args_kind != PathArgsKind::None)
            out += text(e.path.tokens);
        else
            out += e.member->text;
        out += '(';
        render_list(s, 1, out);
        out += "))";
        return;
    case ExprKind::Field:
        if (s.size() != 1 || !e.member) break;
        out += '(';
        render(s[0], out);
        out += '.';
        out += e.member->text;
        out += ')';
        return;
    case ExprKind::Index:
        if (s.size() != 2) break;
        out += '(';
        render(s[0], out);
        out += '[';
        render(s[1], out);
        out += "])";
        return;
    case ExprKind::Try:
    case ExprKind::Await:
        if (s.size() != 1) break;
        out += '(';
        render(s[0], out);
        out += e.kind == ExprKind::Try ? "?)" : ".await)";
        return;
    case ExprKind::Tuple:
        out += '(';
        render_list(s, 0, out);
        if (s.size() == 1) out += ',';
        out += ')';
        return;
    case ExprKind::Array:
        out += '[';
        render_list(s, 0, out);
        out += ']';
        return;
    case ExprKind::Repeat:
        if (s.size() != 2) break;
        out += '[';
        render(s[0], out);
        out += "; ";
        render(s[1], out);
        out += ']';
        return;
    case ExprKind::Closure:
    case ExprKind::Break:
    case ExprKind::Return:
    case ExprKind::Yield:
    case ExprKind::Become:
    case ExprKind::Let:
        if (s.empty()) break;
        out += '(';
        out += head(e, s.back());
        out += ' ';
        render(s.back(), out);
        out += ')';
        return;
    case ExprKind::Group:
        if (s.size() != 1) break;
        render(s[0], out);
        return;
    default:
        break;
    }
    out += text(e.tokens);
}

}  // namespace

Str parenthesized(const Expr& e) {
    Str out;
    render(e, out);
    return out;
}

}  // namespace syntax
