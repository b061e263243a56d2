// Patterns: what parses (and prints back to its tokens), kinds and
// sub-patterns, the errors, fragments and nesting bounds.
#include <gtest/gtest.h>

#include "grammar_fixture.h"

namespace syntax {
namespace {

using testing::outcome;
using testing::pat_rule;
using testing::text_of;

// On a parse error this records a failure and returns a default Pat, so the caller can go on to
// its remaining checks.
Pat pat(std::string_view src) {
    auto r = parse_pat(testing::lexed(src));
    EXPECT_TRUE(r) << src << ": " << (r ? "" : r.error().message());
    return r ? std::move(r).value() : Pat{};
}

// outcome() gives the printed pattern or, as the Errors test shows, a line starting with `error:`.
// One comparison thus covers both parsing and printing, and a refused pattern shows its reason in
// the failure. Trailing commas and leading `|` are in the list because they must survive printing.
TEST(Pat, ParsesAndPrintsBack) {
    const char* cases[] = {
        "x", "_", "..", "mut x", "ref x", "ref mut x", "mut ref x", "r#match", "x @ _", "x @ Some(y)",
        "x @ 1..=5", "x @ (1 | 2)", "ref x @ _", "rest @ ..",
        "-1", "-1.0", "1", "'a'", "b'a'", "\"s\"", "b\"s\"", "true", "false",
        "1..=5", "1..5", "1..", "..=5", "..5", "'a'..='z'", "-5..=-1", "A::B..=A::C", "<T>::A..=<T>::B",
        "&x", "&mut x", "&&x", "& &x", "&(1..=2)", "&..",
        "(x)", "(x,)", "()", "(..)", "(x, ..)", "(.., x)", "(x, .., y)", "(a, b,)",
        "[a, b]", "[a, .., b]", "[a, rest @ ..]", "[..]", "[]", "[a,]", "[ref a, mut b]",
        "S {}", "S { a }", "S { a, }", "S { a: 1, b }", "S { ref a, ref mut b, mut c }", "S { 0: a }",
        "S { a, .. }", "S { .. }", "S { #[cfg(x)] b }", "S { a: A | B }", "S(a)", "S(a, ..)", "S(..)", "S()",
        "A::B", "A::B(x)", "A::B { x }", "<T as X>::A", "<T as X>::A(x)", "a::b::<T>::C", "Self", "Self(x)",
        "Self { x }", "self::A", "super::A", "m!()", "m![x]", "a::m! {}",
        "A | B", "| A | B", "A | B | C", "| A", "Some(A | B)", "(A | B)", "[A | B, ..]",
    };
    for (const char* src : cases) EXPECT_EQ(outcome(src, pat_rule()), text_of(src)) << src;
}

TEST(Pat, KindsAndParts) {
    // `sub` is the number of direct sub-patterns. A `..` counts as one in tuples, slices and tuple
    // structs, but not in a braced struct, so `S { a, b: (c, d), .. }` has 2. The ends of a range
    // are not counted. `(a)` is Paren, but a comma or a lone `..` makes the parentheses a Tuple.
    struct Case {
        const char* src;
        PatKind kind;
        size_t sub;
    };
    const Case cases[] = {
        {"x", PatKind::Ident, 0},
        {"ref mut x @ Some(_)", PatKind::Ident, 1},
        {"_", PatKind::Wild, 0},
        {"..", PatKind::Rest, 0},
        {"-1", PatKind::Lit, 0},
        {"true", PatKind::Lit, 0},
        {"1..=5", PatKind::Range, 0},
        {"..=5", PatKind::Range, 0},
        {"A::B..", PatKind::Range, 0},
        {"&mut x", PatKind::Reference, 1},
        {"(a, b)", PatKind::Tuple, 2},
        {"(..)", PatKind::Tuple, 1},
        {"(a,)", PatKind::Tuple, 1},
        {"(a)", PatKind::Paren, 1},
        {"[a, .., b]", PatKind::Slice, 3},
        {"S { a, b: (c, d), .. }", PatKind::Struct, 2},
        {"S(a, ..)", PatKind::TupleStruct, 2},
        {"a::B", PatKind::Path, 0},
        {"Self", PatKind::Path, 0},
        {"A | B | C", PatKind::Or, 3},
        {"m!(x)", PatKind::Macro, 0},
    };
    for (const Case& c : cases) {
        Pat p = pat(c.src);
        EXPECT_EQ(p.kind, c.kind) << c.src;
        EXPECT_EQ(p.sub.size(), c.sub) << c.src;
    }
    Pat binding = pat("ref mut x @ Some(_)");
    ASSERT_TRUE(binding.ident);
    EXPECT_EQ(binding.ident->text, "x");
    // What follows the `@` is stored as the binding's sub-pattern.
    EXPECT_EQ(binding.sub.at(0).kind, PatKind::TupleStruct);
    // Shorthand fields are identifier patterns of their own.
    Pat fields = pat("S { ref a, b: _ }");
    EXPECT_EQ(fields.path.segments.at(0).ident.text, "S");
    EXPECT_EQ(fields.sub.at(0).kind, PatKind::Ident);
    EXPECT_EQ(fields.sub.at(0).ident->text, "a");
    EXPECT_EQ(to_text(to_tokens(fields.sub.at(0))), "ref a");
    EXPECT_EQ(fields.sub.at(1).kind, PatKind::Wild);
    EXPECT_EQ(pat("a::B(c)").path.segments.size(), 2u);
    // A single name has height 1 and the tuple around it adds one.
    EXPECT_EQ(pat("(a, b)").height, 2u);
}

TEST(Pat, AlternativesOnlyAtTheTop) {
    // parse_pat_single leaves a top-level `|` alone (closure parameters).
    Parser p = Parser::over(testing::lexed("a | b"));
    auto single = parse_pat_single(p);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->kind, PatKind::Ident);
    // The `|` must still be unread, because in a closure it is what ends the parameter list.
    EXPECT_TRUE(p.is_punct("|"));
    // A leading `|` belongs to the pattern.
    Pat leading = pat("| A");
    // One alternative does not make an Or, even after a leading `|`; the bar is kept for printing,
    // as the next check shows.
    EXPECT_EQ(leading.kind, PatKind::Ident);
    EXPECT_EQ(to_text(to_tokens(leading)), "| A");
}

TEST(Pat, Errors) {
    // The number after `@` is the offset of the offending token in the source: in `A || B` it is
    // 2, where the `||` starts. Errors at the end of input have no token to point at and give -1.
    struct Case {
        const char* src;
        const char* error;
    };
    // Several rows have a valid neighbour in ParsesAndPrintsBack: `&1..=2` is ambiguous while
    // `&(1..=2)` parses, and `a::b<T>` needs the `::<T>` form. `||` is refused because it arrives
    // as one token, not as two separators. Where a pattern ends early, as in `x: u8`, the leftover
    // token is the one reported.
    const Case cases[] = {
        {"", "error: expected pattern, found end of input @-1"},
        {"a b", "error: unexpected token @2"},
        {"-x", "error: expected pattern, found identifier `x` @1"},
        {"--1", "error: expected pattern, found `-` @1"},
        {"1...5", "error: `...` range patterns are deprecated @1"},
        {"...5", "error: range-to patterns with `...` are not allowed @0"},
        {"...", "error: unexpected `...` @0"},
        {"1..=", "error: inclusive range with no end @1"},
        {"..=", "error: expected pattern, found end of input @-1"},
        {"&1..=2", "error: the range pattern here has ambiguous interpretation @1"},
        {"A || B", "error: unexpected token `||` in pattern @2"},
        {"|| A", "error: unexpected token `||` in pattern @0"},
        {"mut (a, b)", "error: `mut` must be followed by a named binding @4"},
        {"mut mut x", "error: `mut` on a binding may not be repeated @4"},
        {"ref ref x", "error: expected identifier, found keyword `ref` @4"},
        {"ref Some(x)", "error: expected identifier, found enum pattern @4"},
        {"x @", "error: expected pattern, found end of input @-1"},
        {"(,)", "error: expected pattern, found `,` @1"},
        {"(a b)", "error: expected `,` or `)`, found identifier `b` @3"},
        {"[a b]", "error: expected `,` or `]`, found identifier `b` @3"},
        {"S { .., }", "error: expected `}`, found `,` @6"},
        {"S { .., a }", "error: expected `}`, found `,` @6"},
        {"S { a b }", "error: expected `,` or `}`, found identifier `b` @6"},
        {"S { 1.0: a }", "error: expected identifier, found literal `1.0` @4"},
        {"S { fn }", "error: expected identifier, found keyword `fn` @4"},
        {"a::b<T>", "error: unexpected token @4"},
        {"<T>::m!()", "error: unexpected token @6"},
        {"m!", "error: expected one of `(`, `[`, or `{`, found end of input @-1"},
        {"const { 1 }", "error: const blocks cannot be used as patterns @0"},
        {"in", "error: expected pattern, found keyword `in` @0"},
        {"match", "error: expected identifier, found keyword `match` @0"},
        {"box x", "error: expected identifier, found keyword `box` @0"},
        {"'a", "error: expected pattern, found `'` @0"},
        {"x: u8", "error: unexpected token @1"},
        {"a.b", "error: unexpected token @1"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.src, pat_rule()), c.error) << c.src;
}

// A None-delimited group (a macro_rules `$p:pat`) is one whole pattern,
// which may name a struct or start a range.
TEST(Pat, Fragments) {
    auto group = parse_pat(testing::with_fragment("", "A | B", " | C"));
    ASSERT_TRUE(group) << group.error().message();
    ASSERT_EQ(group->kind, PatKind::Or);
    // The fragment's own `|` stays inside its group: the outer Or sees the group as one
    // alternative, and the inner Or is found below it.
    EXPECT_EQ(group->sub.at(0).kind, PatKind::Group);
    EXPECT_EQ(group->sub[0].sub.at(0).kind, PatKind::Or);

    auto tuple_struct = parse_pat(testing::with_fragment("", "a::B", "(x, y)"));
    ASSERT_TRUE(tuple_struct);
    // The path comes from inside the group and the parentheses from outside it, and still they
    // form one tuple struct pattern.
    EXPECT_EQ(tuple_struct->kind, PatKind::TupleStruct);
    EXPECT_EQ(tuple_struct->path.segments.size(), 2u);

    TokenStream range = testing::with_fragment("", "1", "..=");
    // Both ends of the range are now fragments. The printed form shows no trace of the groups, as
    // None delimiters have no text.
    range.group(Delimiter::None, testing::lexed("9"));
    auto r = parse_pat(range);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->kind, PatKind::Range);
    EXPECT_EQ(to_text(to_tokens(*r)), "1 ..= 9");

    // The fragment has to be used up by one pattern, so the `b` left inside the group is an error.
    auto partial = parse_pat(testing::with_fragment("", "a b", ""));
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().message(), "unexpected token");
}

TEST(Pat, Depth) {
    auto ok = parse_pat(testing::nested_groups(256, Delimiter::Parenthesis, "x"));
    ASSERT_TRUE(ok) << ok.error().message();
    // 256 groups plus the `x` in the middle.
    EXPECT_EQ(ok->height, 257u);
    const size_t n = 100000;
    // References and bindings nest without delimiters, so a limit that counted just groups would
    // miss them. All four kinds must give the same error instead of recursing 100,000 levels.
    const std::pair<const char*, TokenStream> deep[] = {
        {"parentheses", testing::nested_groups(n, Delimiter::Parenthesis, "x")},
        {"slices", testing::nested_groups(n, Delimiter::Bracket, "x")},
        {"references", testing::repeated(n, "&", "x", "")},
        {"bindings", testing::repeated(n, "x @", "_", "")},
    };
    for (const auto& [what, ts] : deep) {
        auto p = parse_pat(ts);
        ASSERT_FALSE(p) << what;
        EXPECT_EQ(p.error().message(), "nesting too deep: more than 400 levels") << what;
    }
    // Long flat lists are fine.
    EXPECT_TRUE(parse_pat(testing::repeated(n, "A |", "B", "")));
}

}  // namespace
}  // namespace syntax
