// Operator precedence and associativity as rustc parses them, shown by the
// fully parenthesised rendering, and the nesting bounds.
#include <gtest/gtest.h>

#include <chrono>

#include "grammar_fixture.h"

namespace syntax {
namespace {

using testing::expr_rule;
using testing::outcome;

// Shows how expressions group by parsing each source and printing the tree with explicit
// parentheses, so that a wrong precedence or associativity changes the string. A failed parse is
// printed as its message and source offset in the same string form, which lets one kind of table
// hold accepted and rejected inputs. The later tests skip this rendering and give `parse_expr`
// generated streams, first below the nesting limit and then far beyond it.
std::string grouping(std::string_view src) {
    SpanTable spans;
    auto ts = lex(src, &spans);
    if (!ts) return "lex error";
    auto e = parse_expr(*ts);
    if (!e) {
        // The error carries a span, and the table made by `lex` maps it back to an offset. A span
        // with no entry, such as one for the end of input, prints as -1.
        const SpanTable::Range* at = spans.find(e.error().messages.front().start);
        std::string out = "error: ";
        out += e.error().message();
        out += " @";
        out += std::to_string(at ? static_cast<long>(at->lo) : -1L);
        return out;
    }
    return parenthesized(*e);
}

// `grouped` holds either the parenthesised form or the complete error string, whichever `grouping`
// should return.
struct Case {
    const char* src;
    const char* grouped;
};

TEST(Precedence, BinaryOperators) {
    // `&`, `^` and `|` bind tighter than comparisons, unlike in C: `a & b == c` is `(a & b) == c`.
    // Among themselves `&` is tightest and `|` loosest, so `a | b ^ c & d` nests to the right.
    const Case cases[] = {
        {"a + b * c", "(a + (b * c))"},
        {"a * b + c", "((a * b) + c)"},
        {"a - b - c", "((a - b) - c)"},
        {"a / b % c * d", "(((a / b) % c) * d)"},
        {"a << b + c", "(a << (b + c))"},
        {"a >> b << c", "((a >> b) << c)"},
        {"a & b | c ^ d", "((a & b) | (c ^ d))"},
        {"a | b ^ c & d", "(a | (b ^ (c & d)))"},
        {"a & b == c", "((a & b) == c)"},
        {"a == b & c", "(a == (b & c))"},
        {"a < b && c > d", "((a < b) && (c > d))"},
        {"a <= b || c >= d", "((a <= b) || (c >= d))"},
        {"a != b", "(a != b)"},
        {"a || b && c", "(a || (b && c))"},
        {"a && b || c && d", "((a && b) || (c && d))"},
        {"a || b || c", "((a || b) || c)"},
        {"a + b == c * d", "((a + b) == (c * d))"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, AssignmentsAreRightAssociativeAndLowest) {
    // A range binds tighter than an assignment, so `a = b..c` stores the range. Compound operators
    // share one level with `=`, which is why `a -= b *= c` nests to the right.
    const Case cases[] = {
        {"a = b = c", "(a = (b = c))"},
        {"a += b", "(a += b)"},
        {"a -= b *= c", "(a -= (b *= c))"},
        {"a <<= b >>= c", "(a <<= (b >>= c))"},
        {"a = b || c", "(a = (b || c))"},
        {"a = b..c", "(a = (b..c))"},
        {"a |= b | c", "(a |= (b | c))"},
        {"a &= b && c", "(a &= (b && c))"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, Ranges) {
    // A prefix range may be the operand of a tighter operator, as in `a + ..b`. In `f((..))` one
    // pair of parentheses belongs to the call and the other to the rendering of the range.
    const Case cases[] = {
        {"a..b+c", "(a..(b + c))"},
        {"a+b..c", "((a + b)..c)"},
        {"..=x", "(..=x)"},
        {"..x", "(..x)"},
        {"a..", "(a..)"},
        {"..", "(..)"},
        {"a..=b", "(a..=b)"},
        {"a || b..c && d", "((a || b)..(c && d))"},
        {"a + ..b", "(a + (..b))"},
        {"&..x", "(&(..x))"},
        {"-..x", "(-(..x))"},
        {"f(..)", "(f((..)))"},
        {"(a..).len()", "((a ..).len())"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, CastsBindTighterThanBinaryAndLooserThanUnary) {
    // After `as` a type is read, and it takes a following `<` as generic arguments, as in `x as
    // Vec<u8>`. `<=` and `>` end the type instead, while a plain `<` comparison needs the cast in
    // parentheses. Parentheses from the source are not doubled in the output.
    const Case cases[] = {
        {"a as u8 + b", "((a as u8) + b)"},
        {"a + b as u8", "(a + (b as u8))"},
        {"-x as i32", "((-x) as i32)"},
        {"&x as *const u8", "((&x) as * const u8)"},
        {"x as u8 as u16", "((x as u8) as u16)"},
        {"a * b as f64", "(a * (b as f64))"},
        {"a as usize <= b", "((a as usize) <= b)"},
        {"a as usize > b", "((a as usize) > b)"},
        {"(a as usize) < b", "((a as usize) < b)"},
        {"x as Vec<u8>", "(x as Vec < u8 >)"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, UnaryAndPostfix) {
    // Postfix operators apply before prefix ones, so `-1.0.abs()` negates the result of the call.
    // `&&x` must split into two borrows, and `x.0.1` into two field accesses although `0.1` by
    // itself reads as a float.
    const Case cases[] = {
        {"-a.b()", "(-(a.b()))"},
        {"!a == b", "((!a) == b)"},
        {"-x?", "(-(x?))"},
        {"*a.b", "(*(a.b))"},
        {"&mut a[i]", "(&mut (a[i]))"},
        {"&&x", "(&(&x))"},
        {"- -x", "(-(-x))"},
        {"!-*x", "(!(-(*x)))"},
        {"x?.y", "((x?).y)"},
        {"a.await?", "((a.await)?)"},
        {"a.b.c()", "((a.b).c())"},
        {"f(x)(y)[z]", "(((f(x))(y))[z])"},
        {"x.0.1", "((x.0).1)"},
        {"x.f::<T>(1, 2)", "(x.f::< T >(1, 2))"},
        {"&raw const x.y", "(&raw const (x.y))"},
        {"-1.0.abs()", "(-(1.0.abs()))"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, ClosuresJumpsAndLeaves) {
    // A closure body reaches as far right as it can, taking `x + 1` or `a = b`. With a return type
    // the body has to be a block, so in `|x| -> u8 { x } + 1` the closure ends at the brace and
    // becomes the left operand. Macro arguments stay plain tokens and get no grouping.
    const Case cases[] = {
        {"|x| x + 1", "(| x | (x + 1))"},
        {"f(|x| x + 1, a = b)", "(f((| x | (x + 1)), (a = b)))"},
        {"move || a = b", "(move || (a = b))"},
        {"|x| -> u8 { x } + 1", "((| x | -> u8 {x}) + 1)"},
        {"a || |x| x && y", "(a || (| x | (x && y)))"},
        {"return a + b", "(return (a + b))"},
        {"break 'l x", "(break 'l x)"},
        {"break 'l", "break 'l"},
        {"if a {} else {}", "if a {} else {}"},
        {"S { a: 1 }.b", "(S {a : 1}.b)"},
        {"match x {}", "match x {}"},
        {"(a + b) * c", "((a + b) * c)"},
        {"[a + b; n]", "[(a + b); n]"},
        {"(a, b + c)", "(a, (b + c))"},
        {"(a,)", "(a,)"},
        {"m!(a + b) * c", "(m ! (a + b) * c)"},
        {"unsafe { x } + 1", "(unsafe {x} + 1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

TEST(Precedence, LetOnlyInConditions) {
    // An `if` or `while` is printed without added parentheses, so the accepted cases here show
    // that the condition parses, not how its operators group.
    EXPECT_EQ(grouping("if let Some(x) = a && b {}"), "if let Some (x) = a && b {}");
    // `||` is fine inside parentheses because there it is an ordinary operand of the `&&` chain;
    // next to a `let`, as in the following case, it is refused.
    EXPECT_EQ(grouping("if (a || b) && let Some(x) = c {}"), "if (a || b) && let Some (x) = c {}");
    EXPECT_EQ(grouping("if let Some(x) = a || b {}"),
              "error: `||` operators are not supported in let chain conditions @3");
    // `let` must be a direct operand of the `&&` chain. As an operand of `==` or `!`, or as the
    // left side of a second `=`, it is refused at its own offset.
    EXPECT_EQ(grouping("if x == let y = z {}"), "error: expected expression, found `let` statement @8");
    EXPECT_EQ(grouping("if !let y = z {}"), "error: expected expression, found `let` statement @4");
    EXPECT_EQ(grouping("if let x = y = z {}"), "error: expected expression, found `let` statement @3");
    EXPECT_EQ(grouping("while let Some(x) = it.next() {}"), "while let Some (x) = it . next () {}");
    EXPECT_EQ(grouping("if a && let x = b {}"), "if a && let x = b {}");
    // Outside a condition `let` is refused even as an operand of `&&`.
    EXPECT_EQ(grouping("let x = 1"), "error: expected expression, found `let` statement @0");
    EXPECT_EQ(grouping("(let x = 1)"), "error: expected expression, found `let` statement @1");
    EXPECT_EQ(grouping("x && let y = z"), "error: expected expression, found `let` statement @5");
    // Parentheses and closure bodies do not inherit the permission of the condition around them.
    EXPECT_EQ(grouping("if (let x = y) {}"), "error: expected expression, found `let` statement @4");
    EXPECT_EQ(grouping("if |x| let y = x {}"), "error: expected expression, found `let` statement @7");
}

TEST(Precedence, RejectedLikeRustc) {
    // Offsets differ by kind of error. A chained comparison is reported at its second operator, so
    // `a < b < c` gives 6, while a postfix operator after a cast is reported where the cast
    // starts, at 0. For `a..b..c` the first range is complete and the second `..` is left over at
    // 4.
    const Case cases[] = {
        {"a < b < c", "error: comparison operators cannot be chained @6"},
        {"a == b == c", "error: comparison operators cannot be chained @7"},
        {"a < b > c", "error: comparison operators cannot be chained @6"},
        {"a as usize < b", "error: `<` is interpreted as a start of generic arguments for `usize`, not a comparison @11"},
        {"a as u32 << 2", "error: `<<` is interpreted as a start of generic arguments for `u32`, not a shift @9"},
        {"x as u8?", "error: cast cannot be followed by `?` @0"},
        {"x as u8.foo()", "error: cast cannot be followed by a method call @0"},
        {"x as u8.0", "error: cast cannot be followed by a field access @0"},
        {"x as [u8][0]", "error: cast cannot be followed by indexing @0"},
        {"a..b..c", "error: unexpected token @4"},
        {"..a = b", "error: unexpected token @4"},
        {"a...b", "error: unexpected token: `...` @1"},
        {"a..=", "error: inclusive range with no end @1"},
        {"..=", "error: inclusive range with no end @0"},
        {"a<-b", "error: unexpected token: `<-` @1"},
        {"a &&= b", "error: expected expression, found `=` @4"},
        {"+1", "error: leading `+` is not supported @0"},
    };
    for (const Case& c : cases) EXPECT_EQ(grouping(c.src), c.grouped) << c.src;
}

// ---- Nesting bounds -------------------------------------------------------

TEST(Depth, DeepNestingWithinTheLimitParses) {
    auto e = parse_expr(testing::nested_groups(256, Delimiter::Parenthesis, "x"));
    ASSERT_TRUE(e) << e.error().message();
    EXPECT_EQ(e->kind, ExprKind::Paren);
    // The height counts nodes from the root to the deepest leaf: 256 parentheses plus `x` make
    // 257.
    EXPECT_EQ(e->height, 257u);
    // Prefix operators, closures, assignments and brackets nest through different rules, and each
    // has to accept a depth of 256, below the limit of 400.
    EXPECT_TRUE(parse_expr(testing::repeated(256, "-", "x", "")));
    EXPECT_TRUE(parse_expr(testing::repeated(256, "|x|", "x", "")));
    EXPECT_TRUE(parse_expr(testing::repeated(256, "a = ", "x", "")));
    EXPECT_TRUE(parse_expr(testing::nested_groups(256, Delimiter::Bracket, "x")));
}

// `f(f(...f(x)...))`, n calls deep.
TokenStream nested_calls(size_t n) {
    TokenStream ts;
    // Holds what `open_group` returned for each level, because `close_group` needs to know which
    // group it ends.
    std::vector<size_t> open;
    for (size_t i = 0; i < n; ++i) {
        ts.ident("f");
        open.push_back(ts.open_group(Delimiter::Parenthesis));
    }
    ts.ident("x");
    // Closes the innermost group first. The test `i-- > 0` visits n - 1 down to 0 without wrapping
    // the unsigned index, and with n = 0 the loop does not run, leaving a bare `x`.
    for (size_t i = n; i-- > 0;) ts.close_group(open[i]);
    return ts;
}

// Inputs far deeper than the limit fail with the depth error, quickly and
// without exhausting the stack, whether the rule recurses or loops.
TEST(Depth, NestingBeyondTheLimitIsAnError) {
    const size_t n = 100000;
    // The last three inputs are the ones that nest to the left: each further `+`, `.f()` or `?`
    // wraps the expression built so far, so the tree deepens without the source nesting. Left
    // unbounded, such a tree could exhaust the stack in code that walks it recursively. The
    // streams are built here, outside the timed part.
    const std::pair<const char*, TokenStream> inputs[] = {
        {"parentheses", testing::nested_groups(n, Delimiter::Parenthesis, "x")},
        {"brackets", testing::nested_groups(n, Delimiter::Bracket, "x")},
        {"calls", nested_calls(n)},
        {"unary minus", testing::repeated(n, "-", "x", "")},
        {"references", testing::repeated(n, "&", "x", "")},
        {"closures", testing::repeated(n, "|x|", "x", "")},
        {"assignments", testing::repeated(n, "a =", "x", "")},
        {"prefix ranges", testing::repeated(n, "..", "x", "")},
        {"returns", testing::repeated(n, "return", "x", "")},
        {"left-associative chain", testing::repeated(n, "a +", "x", "")},
        {"method chain", testing::repeated(n, "", "x", ".f()")},
        {"try chain", testing::repeated(n, "", "x", "?")},
    };
    for (const auto& [what, input] : inputs) {
        // A steady clock is unaffected by changes to the system time, and the interval covers the
        // parse alone.
        auto start = std::chrono::steady_clock::now();
        auto e = parse_expr(input);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Fatal, because the next check reads `error()`, which is meaningful just for a failed
        // parse.
        ASSERT_FALSE(e) << what;
        // Comparing the exact message makes sure that the input failed for its depth and not for
        // an unrelated syntax error in the generated tokens.
        EXPECT_EQ(e.error().message(), "nesting too deep: more than 400 levels") << what;
        EXPECT_LT(seconds, 5.0) << what;
    }
}

}  // namespace
}  // namespace syntax
