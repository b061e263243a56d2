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

std::string text(const Tokens& t) { return to_text(t.data_begin(), t.data_end()); }

// The text of `e`'s tokens before those of its operand `child`.
std::string head(const Expr& e, const Expr& child) {
    if (e.tokens.empty() || child.tokens.buf != e.tokens.buf || child.tokens.begin < e.tokens.begin ||
        child.tokens.begin > e.tokens.end)
        return text(e.tokens);
    return to_text(e.tokens.data_begin(), e.tokens.buf->data() + child.tokens.begin);
}

void render(const Expr& e, std::string& out);

void render_list(const std::vector<Expr>& items, size_t from, std::string& out) {
    for (size_t i = from; i < items.size(); ++i) {
        if (i > from) out += ", ";
        render(items[i], out);
    }
}

void render(const Expr& e, std::string& out) {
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

std::string parenthesized(const Expr& e) {
    std::string out;
    render(e, out);
    return out;
}

}  // namespace syntax
