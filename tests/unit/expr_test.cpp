// Expressions: what parses (and prints back to its tokens), the structure
// the derive reads, and the errors.
#include <gtest/gtest.h>

#include "grammar_fixture.h"

namespace syntax {
namespace {

using testing::expr_rule;
using testing::outcome;
using testing::text_of;

// Parses src and records a failure without stopping the test. The default Expr returned then keeps
// the caller running, which is why callers assert the kind or a size before they index into the
// parts.
Expr expr(std::string_view src) {
    auto e = parse_expr(testing::lexed(src));
    EXPECT_TRUE(e) << src << ": " << (e ? "" : e.error().message());
    return e ? std::move(e).value() : Expr{};
}

// Prints tokens in the spacing of to_text, which is not the source's: `(u8, u8)` comes out as `(u8
// , u8)`. Expected strings have to be written in that form.
std::string text(const Tokens& t) { return to_text(t.data_begin(), t.data_end()); }

// The expected text is made from the source itself, so a new case needs only its source. This
// shows that tokens survive parsing and printing, not that the tree has the right shape; the tests
// below look at that.
TEST(Expr, ParsesAndPrintsBack) {
    // Some cases hinge on where a token or an arm ends. In `|a||b| a + b` the middle `||` closes
    // one closure's parameters and opens the next one's. In `match x { _ => {} - 1 => 2 }` the
    // block ends the first arm, so `-1` is the next pattern, whereas `{}.len()` goes on as a
    // method call. A lone `&raw` borrows a variable named raw.
    const char* cases[] = {
        // literals, paths, macros
        "1", "-1", "1.5e3", "'c'", "b'c'", "\"s\"", "r#\"raw\"#", "b\"bytes\"", "true", "false",
        "x", "r#match", "a::b::c", "::std::mem::swap", "Vec::<u8>::new", "self", "Self::X", "super::x",
        "crate::x", "<T as Trait>::X", "<T>::f", "<Vec<T> as IntoIterator>::Item::default()",
        "vec![1, 2]", "m!(a b)", "m! {}", "a::m![]", "_",
        // groups
        "()", "(x)", "(x,)", "(a, b, c,)", "[]", "[1, 2,]", "[0; 4]", "[[0; 2]; N + 1]",
        // postfix
        "f()", "f(a, b,)", "a.b", "a.b()", "a.b::<T, 'a>(c)", "a[b]", "a?", "a.await", "x.0",
        "x.0.1", "x.0.1.2", "x . 0", "x.self", "f()()[0]?.g",
        // prefix
        "!x", "-x", "*x", "&x", "&&x", "&mut x", "&raw const x", "&raw mut x", "&raw", "&..", "&a..b",
        // struct literals
        "S {}", "S { a }", "S { .. }", "S { a, b: 1, }", "S { 0: a, 1: b }", "S { a, ..base }", "S { ..Default::default() }",
        "a::S::<T> { #[cfg(x)] a: 1 }", "<S as T>::X { a }", "Self { a }",
        // blocks and control flow
        "{}", "{ a; b }", "unsafe { x }", "try {}", "async {}", "async move { x }", "const { 1 }", "'a: {}",
        "if a {}", "if a {} else {}", "if a {} else if b {} else {}", "if let Some(x) = y {}",
        "if let Some(x) = y && let Ok(z) = x && z > 0 {}", "if let A | B = x {}",
        "while a {}", "while let Some(x) = it.next() {}", "'outer: while x {}", "loop {}", "'a: loop {}",
        "for x in xs {}", "for (a, b) in map.iter() {}", "'l: for x in 0.. {}", "for x in a..b {}",
        "match x {}", "match x { _ => 1 }", "match x { A | B => {}, C(y) if y > 1 => y, _ => 0, }",
        "match x { | A => 1 }", "match x { #[cfg(x)] A => {} B => {} }", "match x { _ => {} - 1 => 2 }",
        "match x { _ => if a { 1 } else { 2 } _ => 3 }", "match x { _ => {}.len(), _ => 3 }",
        "match x { Some(y) if let Ok(z) = y => z, _ => 0 }", "match (a, b) { (1, _) => {} }",
        "return", "return x", "break", "break 'a", "break 'a x", "break x + 1", "continue", "continue 'a",
        "yield", "yield x", "become f(x)",
        // closures
        "|| 1", "|x| x", "| x, y | x + y", "|x: u8| -> u8 { x }", "|(a, b): (u8, u8)| a", "|&x| x",
        "|mut x| x", "|_| ()", "move |x| x", "async || 1", "async move |x| x", "static || 1",
        "static move || 1", "for<'a> |x: &'a u8| *x", "|#[attr] x| x", "|a||b| a + b", "|x,| x",
        // operators
        "a = b", "a += b", "a..b", "..", "..=b", "a as u8", "a as *const T", "x as fn() -> u8",
        "a < b", "a<b", "a << b", "a >>= b", "#[attr] a + b",
    };
    for (const char* src : cases) EXPECT_EQ(outcome(src, expr_rule()), text_of(src)) << src;
}

TEST(Expr, KindsAndOperators) {
    // op is the operator as written, with its words one space apart, as in `&raw const`; it is
    // empty for kinds that carry none.
    struct Case {
        const char* src;
        ExprKind kind;
        const char* op;
    };
    // Comparisons and `&&` share the Binary kind, but plain and compound assignment each have
    // their own. A labeled block and an `unsafe` block are both Block.
    const Case cases[] = {
        {"1", ExprKind::Lit, ""},
        {"true", ExprKind::Lit, ""},
        {"a::b", ExprKind::Path, ""},
        {"m!()", ExprKind::Macro, ""},
        {"S { a }", ExprKind::Struct, ""},
        {"a = b", ExprKind::Assign, "="},
        {"a >>= b", ExprKind::CompoundAssign, ">>="},
        {"a && b", ExprKind::Binary, "&&"},
        {"a != b", ExprKind::Binary, "!="},
        {"!a", ExprKind::Unary, "!"},
        {"*a", ExprKind::Unary, "*"},
        {"&mut a", ExprKind::Reference, "&mut"},
        {"&raw const a", ExprKind::Reference, "&raw const"},
        {"a..=b", ExprKind::Range, "..="},
        {"a as u8", ExprKind::Cast, ""},
        {"f(x)", ExprKind::Call, ""},
        {"a.f(x)", ExprKind::MethodCall, ""},
        {"a.f", ExprKind::Field, ""},
        {"a[0]", ExprKind::Index, ""},
        {"a?", ExprKind::Try, ""},
        {"a.await", ExprKind::Await, ""},
        {"(a)", ExprKind::Paren, ""},
        {"(a,)", ExprKind::Tuple, ""},
        {"[a]", ExprKind::Array, ""},
        {"[a; 2]", ExprKind::Repeat, ""},
        {"|| a", ExprKind::Closure, ""},
        {"unsafe {}", ExprKind::Block, ""},
        {"'a: {}", ExprKind::Block, ""},
        {"if a {}", ExprKind::If, ""},
        {"match a {}", ExprKind::Match, ""},
        {"loop {}", ExprKind::Loop, ""},
        {"while a {}", ExprKind::While, ""},
        {"for a in b {}", ExprKind::ForLoop, ""},
        {"break", ExprKind::Break, ""},
        {"continue", ExprKind::Continue, ""},
        {"return 1", ExprKind::Return, ""},
        {"_", ExprKind::Infer, ""},
    };
    for (const Case& c : cases) {
        Expr e = expr(c.src);
        EXPECT_EQ(e.kind, c.kind) << c.src;
        EXPECT_EQ(e.op, c.op) << c.src;
    }
}

// Uses each optional part of a closure at once, then a closure with none of them, so that a flag
// or list filled by mistake shows up too.
TEST(Expr, ClosureParts) {
    Expr e = expr("static async move |a, (b, c): (u8, u8), #[x] d| -> u8 { a }");
    ASSERT_EQ(e.kind, ExprKind::Closure);
    EXPECT_TRUE(e.static_kw && e.async_kw && e.move_kw);
    // Asserted, not just expected: the lines below index up to params[2].
    ASSERT_EQ(e.params.size(), 3u);
    EXPECT_EQ(e.params[0].kind, PatKind::Ident);
    // A typed parameter is a Type pattern around the real one: sub holds `(b, c)` and ty holds
    // `(u8, u8)`. The untyped `a` above is a bare Ident pattern.
    ASSERT_EQ(e.params[1].kind, PatKind::Type);
    EXPECT_EQ(e.params[1].sub.at(0).kind, PatKind::Tuple);
    EXPECT_EQ(text(e.params[1].ty->tokens), "(u8 , u8)");
    // The attribute has no pattern of its own but stays within the parameter's tokens, so printing
    // the parameter keeps it.
    EXPECT_EQ(text(e.params[2].tokens), "# [x] d");
    // The return type is the one entry in types; parameter types stay with their patterns. The
    // body is likewise the one entry in sub.
    ASSERT_EQ(e.types.size(), 1u);
    EXPECT_EQ(text(e.types[0].tokens), "u8");
    ASSERT_EQ(e.sub.size(), 1u);
    EXPECT_EQ(e.sub[0].kind, ExprKind::Block);

    Expr plain = expr("|| x");
    EXPECT_FALSE(plain.static_kw || plain.async_kw || plain.move_kw);
    EXPECT_TRUE(plain.params.empty() && plain.types.empty());
    EXPECT_EQ(plain.sub.at(0).kind, ExprKind::Path);
}

TEST(Expr, MembersPathsAndOperands) {
    Expr call = expr("a.f::<T>(1, 2)");
    ASSERT_EQ(call.kind, ExprKind::MethodCall);
    EXPECT_EQ(call.member->text, "f");
    // The turbofish has no field of its own: the method name is stored a second time as a path of
    // one segment, and that segment carries `<T>`.
    ASSERT_EQ(call.path.segments.size(), 1u);
    EXPECT_EQ(call.path.segments[0].args_kind, PathArgsKind::Angle);
    EXPECT_EQ(call.sub.size(), 3u);  // receiver and two arguments

    // `0.1` is one float token: rustc reads it as two tuple indices, and
    // the inner access gets tokens of its own.
    Expr field = expr("x.0.1");
    // Accesses nest from the right: the outer node of `x.0.1` is the last index, 1, its operand is
    // `x.0`, and the operand of that is the path x.
    ASSERT_EQ(field.kind, ExprKind::Field);
    EXPECT_EQ(field.member->text, "1");
    const Expr& inner = field.sub.at(0);
    ASSERT_EQ(inner.kind, ExprKind::Field);
    EXPECT_EQ(inner.member->text, "0");
    EXPECT_EQ(text(inner.tokens), "x . 0");
    EXPECT_EQ(inner.sub.at(0).kind, ExprKind::Path);

    Expr qualified = expr("<Vec<T> as IntoIterator>::Item::default");
    ASSERT_TRUE(qualified.qself);
    // position counts the path segments inside the angle brackets. Here that is IntoIterator
    // alone, so 1 of the 3 segments; Item and default come after the `>`.
    EXPECT_EQ(qualified.qself->position, 1u);
    EXPECT_EQ(qualified.path.segments.size(), 3u);

    // A macro's name is kept in path like that of any other path, so std and vec make two
    // segments. Struct literals below keep their name there as well.
    Expr mac = expr("std::vec![1]");
    EXPECT_EQ(mac.path.segments.size(), 2u);

    Expr lit = expr("S { a: 1 }");
    EXPECT_EQ(lit.path.segments.at(0).ident.text, "S");

    Expr cast = expr("x as Vec<u8>");
    // The target of a cast is a type, so it goes into types, not into sub with the operands.
    ASSERT_EQ(cast.types.size(), 1u);
    EXPECT_EQ(cast.types[0].kind, TypeKind::Path);

    Expr full = expr("a..b");
    // The two flags are needed because sub holds just the operands that exist: with one entry, its
    // size alone could not tell `a..` from `..b`.
    EXPECT_TRUE(full.has_start && full.has_end);
    Expr to = expr("..=b");
    EXPECT_TRUE(!to.has_start && to.has_end);
    Expr from = expr("a..");
    EXPECT_TRUE(from.has_start && !from.has_end);
    EXPECT_EQ(from.sub.size(), 1u);

    // A label is not an operand: `break 'a x` has x as its single sub-expression, and a bare
    // `return` has none.
    EXPECT_EQ(expr("break 'a x").sub.size(), 1u);
    EXPECT_EQ(expr("return").sub.size(), 0u);
}

TEST(Expr, StructLiteralsWhereABlockFollows) {
    // In `if`, `while`, `match` and `for` heads a `{` starts the body ...
    EXPECT_EQ(outcome("if x == S {}", expr_rule()), text_of("if x == S {}"));
    // S is the matched value here and the braces hold the arms. Read as a struct literal, S would
    // swallow them and leave the match without a body.
    EXPECT_EQ(outcome("match S { _ => 1 }", expr_rule()), text_of("match S { _ => 1 }"));
    EXPECT_EQ(outcome("for x in S {}", expr_rule()), text_of("for x in S {}"));
    // S is the condition and `{ x }` the body, so the `if` is complete and the second `{`, at
    // offset 11, is left over.
    EXPECT_EQ(outcome("if S { x } {}", expr_rule()), "error: unexpected token @11");
    // ... and what can only be a struct literal is reported as one.
    EXPECT_EQ(outcome("if S { a: 1 } {}", expr_rule()), "error: struct literals are not allowed here @3");
    // `a, b` cannot be the content of a block, so this is taken for a struct literal and the error
    // points at its name, offset 6, not at the brace.
    EXPECT_EQ(outcome("while S { a, b } {}", expr_rule()), "error: struct literals are not allowed here @6");
    // Parentheses and nested groups lift the restriction.
    EXPECT_EQ(outcome("if (S { a: 1 }) {}", expr_rule()), text_of("if (S { a: 1 }) {}"));
    // The parentheses of a call lift the restriction just as plain ones do, since the `{` inside
    // them cannot be mistaken for the body.
    EXPECT_EQ(outcome("if f(S { a: 1 }) {}", expr_rule()), text_of("if f(S { a: 1 }) {}"));
    // `for i in 0.. {}` loops forever: the block is the body.
    EXPECT_EQ(outcome("for i in 0.. {}", expr_rule()), text_of("for i in 0.. {}"));
    // break may take a value, but in a condition the `{` after it starts the body, so this break
    // has none.
    EXPECT_EQ(outcome("if break {}", expr_rule()), text_of("if break {}"));
}

TEST(Expr, Errors) {
    // error is the whole outcome: the message, then `@` and the offset in src of the token it
    // points at, or -1 when the input ended too early.
    struct Case {
        const char* src;
        const char* error;
    };
    // An unexpected closing delimiter is reported where its group opens: `f(a +)` gives 1, the
    // offset of `(`, and `(match x (y))` gives 0, as `x (y)` is read as a call and the outer `)`
    // comes next. In `match x { _ => {} + 1 => 2 }` the block has ended the arm, so `+` at 18 is
    // where a pattern should start.
    const Case cases[] = {
        {"", "error: expected expression, found end of input @-1"},
        {"a +", "error: expected expression, found end of input @-1"},
        {"a b", "error: unexpected token @2"},
        {"f(a b)", "error: expected `,` or `)`, found identifier `b` @4"},
        {"[a b]", "error: expected `,`, `;` or `]`, found identifier `b` @3"},
        {"[a; b c]", "error: expected `]`, found identifier `c` @6"},
        {"a[b c]", "error: expected `]`, found identifier `c` @4"},
        {"a.", "error: expected identifier, found end of input @-1"},
        {"a.(b)", "error: unexpected token: `(` @2"},
        {"a.match", "error: unexpected token: `match` @2"},
        {"x.0u8", "error: suffixes on a tuple index are invalid @2"},
        {"x.1.0f32", "error: suffixes on a tuple index are invalid @2"},
        {"x.f::<T>", "error: field expressions cannot have generic arguments @5"},
        {"a::", "error: expected identifier, found end of input @-1"},
        {"a::fn", "error: expected identifier, found keyword `fn` @3"},
        {"m!", "error: expected one of `(`, `[`, or `{`, found end of input @-1"},
        {"<T as X>::m!()", "error: macros cannot use qualified paths @0"},
        {"S { a: 1, ..b, }", "error: cannot use a comma after the base struct @13"},
        {"S { ..a b }", "error: expected `}`, found identifier `b` @8"},
        {"S { a b }", "error: expected `,` or `}`, found identifier `b` @6"},
        {"S { 1.0: a }", "error: expected identifier, found literal `1.0` @4"},
        {"S { fn }", "error: expected identifier, found keyword `fn` @4"},
        {"if a", "error: expected `{`, found end of input @-1"},
        {"(match x (y))", "error: expected `{`, found `)` @0"},
        {"f(a +)", "error: expected expression, found `)` @1"},
        {"if a {} else b", "error: expected `{`, found identifier `b` @13"},
        {"while a b", "error: expected `{`, found identifier `b` @8"},
        {"for x xs {}", "error: missing `in` in `for` loop @6"},
        {"loop", "error: expected `{`, found end of input @-1"},
        {"unsafe x", "error: expected `{`, found identifier `x` @7"},
        {"'a loop {}", "error: labeled expression must be followed by `:` @0"},
        {"'a: x", "error: expected `while`, `for`, `loop` or `{` after a label, found identifier `x` @4"},
        {"break 'a: loop {}",
         "error: parentheses are required around this expression to avoid confusion with a labeled break "
         "expression @6"},
        {"match x { _ 1 }", "error: expected `=>`, found literal `1` @12"},
        {"match x { _ => 1 _ => 2 }", "error: expected `,` following `match` arm @17"},
        {"match x { _ => {} + 1 => 2 }", "error: expected pattern, found `+` @18"},
        {"|x| -> u8 x", "error: expected `{`, found identifier `x` @10"},
        {"|x y| x", "error: expected `,` or `|`, found identifier `y` @3"},
        {"move x", "error: expected one of `|` or `||`, found identifier `x` @5"},
        {"&'a x", "error: borrow expressions cannot be annotated with lifetimes @1"},
        {"if let x == y {}", "error: expected `=`, found `==` @9"},
        {"const x", "error: expected expression, found keyword `const` @0"},
        {"box x", "error: expected expression, found keyword `box` @0"},
        {"try x", "error: expected expression, found keyword `try` @0"},
        {"a => b", "error: unexpected token @2"},
        {"=> b", "error: expected expression, found `=>` @0"},
    };
    // The strings are compared whole, so a change to a message's wording or to the token it points
    // at has to be made in the table as well.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.src, expr_rule()), c.error) << c.src;
}

// A None-delimited group (a macro_rules `$e:expr`) is one operand.
TEST(Expr, Fragments) {
    // Prints the tree with parentheses around each operation, which makes the grouping visible as
    // text. Errors come without the offset that outcome adds.
    auto grouped = [](const TokenStream& ts) {
        auto e = parse_expr(ts);
        return e ? parenthesized(*e) : "error: " + e.error().message();
    };
    // The middle argument is the fragment. Written out flat, `a + b * c` would group as `(a + (b *
    // c))`; the invisible group keeps the sum together.
    EXPECT_EQ(grouped(testing::with_fragment("", "a + b", " * c")), "((a + b) * c)");
    EXPECT_EQ(grouped(testing::with_fragment("-", "a + b", "")), "(-(a + b))");
    EXPECT_EQ(grouped(testing::with_fragment("", "a", ".f()")), "(a.f())");
    EXPECT_EQ(grouped(testing::with_fragment("x = ", "..y", " ")), "(x = (..y))");
    // Without the group the range would take the whole sum as its end, giving `(..(y + 1))`.
    EXPECT_EQ(grouped(testing::with_fragment("", "..y", "+ 1")), "((..y) + 1)");
    // An empty fragment counts as nothing at all, neither an operand nor an error.
    EXPECT_EQ(grouped(testing::with_fragment("", "", "a + b")), "(a + b)");

    auto e = parse_expr(testing::with_fragment("", "a + b", ""));
    ASSERT_TRUE(e);
    // The group stays in the tree as a node of its own around the sum, yet it adds no visible
    // delimiters when printed.
    EXPECT_EQ(e->kind, ExprKind::Group);
    EXPECT_EQ(e->sub.at(0).kind, ExprKind::Binary);
    EXPECT_EQ(to_text(to_tokens(*e)), "a + b");

    // A fragment can also be the name of a struct literal: the braces after it are still taken in,
    // so the result is a Struct and not a Group.
    auto lit = parse_expr(testing::with_fragment("", "S", " { a: 1 }"));
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->kind, ExprKind::Struct);

    // A fragment has to be complete by itself. `a +` cannot borrow the `b` that follows the group,
    // and in `a b` the second name is left over inside it.
    EXPECT_EQ(grouped(testing::with_fragment("", "a +", " b")), "error: expected expression, found end of input");
    EXPECT_EQ(grouped(testing::with_fragment("", "a b", "")), "error: unexpected token");
}

// In a block, an expression that starts with an `if`, `match`, loop or
// block would end there: those need parentheses as a block's tail.
TEST(Expr, EndsEarlyAsStatement) {
    // Each of these starts with a block-like expression and then goes on with an operator or a
    // postfix. As a statement `{ x } + 1` would stop after the brace and leave `+ 1` behind.
    for (const char* src : {"unsafe { x } * 2", "if a { 1 } else { 2 } as u8", "{ x } + 1", "match v {}.len()",
                            "{ v }.len()..", "loop {}?", "'l: { 1 }[0]", "{ a } = b", "{ f }(1) + 2"})
        EXPECT_TRUE(ends_early_as_statement(expr(src))) << src;
    // Two reasons give false: nothing follows the block, as in `{ x }`, or the first token is not
    // that of a block-like expression, as with `(`, `-`, `async` or `||`. A block further in, as
    // in `x + { y }`, does not matter.
    for (const char* src : {"x * 2", "if a { 1 } else { 2 }", "(if a { 1 } else { 2 }) * 2", "async {}.await",
                            "-{ x }", "x + { y }", "..{ x }", "{ x }", "|| {} + 1"})
        EXPECT_FALSE(ends_early_as_statement(expr(src))) << src;
}

// rustc reads a proc macro's invisible groups as if they were not there, so
// a fragment operand that binds loosely prints in parentheses.
TEST(Expr, FragmentOperandsPrintInParentheses) {
    // Unlike grouped above, this prints source tokens, and parentheses appear just where dropping
    // an invisible group would change the meaning.
    auto printed = [](const TokenStream& ts) {
        auto e = parse_expr(ts);
        return e ? to_text(print_keeping_fragment_groups(*e)) : "error: " + e.error().message();
    };
    // Hides the outer text within this test. Lexing the expected string gives it the same spacing
    // as the printed tokens.
    auto text = [](std::string_view src) { return to_text(testing::lexed(src)); };
    struct Case {
        const char *before, *inner, *after, *printed;
    };
    // A method call binds tighter than a minus, so `-1.pow(2)` would negate the power; the
    // parentheses keep -1 as the receiver. After `x = ` the sum needs none, because `+` binds
    // tighter than `=` anyway.
    const Case cases[] = {
        {"", "a + b", " * c", "(a + b) * c"},
        {"-", "a + b", "", "-(a + b)"},
        {"", "x as u8", ".f()", "(x as u8).f()"},
        {"", "-1", ".pow(2)", "(-1).pow(2)"},
        {"", "a..b", "", "a..b"},    // the whole expression: nothing binds to it
        {"", "a", " * c", "a * c"},  // a plain operand binds tightly anyway
        {"", "g()", ".x", "g().x"},
        {"x = ", "a + b", "", "x = a + b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(testing::with_fragment(c.before, c.inner, c.after)), text(c.printed)) << c.inner << c.after;
    // Call arguments and an index are delimited: no parentheses there.
    for (Delimiter d : {Delimiter::Parenthesis, Delimiter::Bracket}) {
        TokenStream ts = testing::lexed("f");
        // The fragment has to sit inside another group, so the stream is built by hand. The handle
        // from open_group goes to close_group once the content is in, which makes the fragment
        // part of the outer group.
        size_t open = ts.open_group(d);
        ts.group(Delimiter::None, testing::lexed("a + b"));
        ts.close_group(open);
        EXPECT_EQ(printed(ts), text(d == Delimiter::Parenthesis ? "f(a + b)" : "f[a + b]"));
    }
}

// The entry points differ in where they stop, and callers that share a Parser rely on its position
// afterwards, so the tests check that as well as the result.
TEST(Expr, EntryPoints) {
    // parse_expr over a view needs its whole input; parse_expr_at stops.
    TokenStream ts = testing::lexed("a + b, c");
    Parser p = Parser::over(ts);
    auto first = parse_expr_at(p);
    ASSERT_TRUE(first);
    EXPECT_EQ(parenthesized(*first), "(a + b)");
    // The parser is left on the comma, not past it, so a caller that reads a list can check the
    // separator itself.
    EXPECT_TRUE(p.is_punct(","));

    // The overload for a Tokens view has to reach the end of the view, and here the whole of
    // `x.y()` is one method call.
    Tokens view = Tokens::own(testing::lexed("x.y()"));
    auto whole = parse_expr(view);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->kind, ExprKind::MethodCall);

    Parser q = Parser::over(testing::lexed("S { a }"));
    auto no_struct = parse_expr_no_struct(q);
    ASSERT_TRUE(no_struct);
    // S alone is the expression and the brace group is still unread, which is what the head of an
    // `if` or `while` needs to find its body.
    EXPECT_EQ(no_struct->kind, ExprKind::Path);
    EXPECT_TRUE(q.is_group(Delimiter::Brace));

    Parser b = Parser::over(testing::lexed("{ a } b"));
    auto block = parse_block(b);
    ASSERT_TRUE(block);
    // The block comes back as tokens with its braces included, and the `b` after it is no part of
    // it.
    EXPECT_EQ(text(*block), "{a}");
    Parser nb = Parser::over(testing::lexed("a"));
    // Without a brace at the current position parse_block fails; it does not wrap a lone
    // expression into a block.
    EXPECT_FALSE(parse_block(nb));
}

}  // namespace
}  // namespace syntax

// `try!(..)` from 2015-edition crates is a macro call; `try {}` stays a block.
TEST(Expr, TryMacroOfOldEditions) {
    // What follows `try` decides: `!` makes it a macro name, `{` a block, and anything else is an
    // error, as `try x` in the table above shows. The error message is read only when the
    // assertion fails, so a successful result is never asked for its error.
    auto m = syntax::parse_expr(*syntax::lex("try!(f())"));
    ASSERT_TRUE(m) << m.error().message();
    EXPECT_EQ(m->kind, syntax::ExprKind::Macro);
    auto b = syntax::parse_expr(*syntax::lex("try { x? }"));
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(b->kind, syntax::ExprKind::Block);
}
