// Paths, qualified paths, generic arguments and `for<..>` binders: the
// parts the derive reads and the errors.
#include <gtest/gtest.h>

#include "grammar_fixture.h"

namespace syntax {
namespace {

using testing::outcome;

// Each test lexes a source, parses it with one of the path, type or argument parsers, and flattens
// the result so that a string comparison can cover it. `shape` keeps a path's names and argument
// brackets, while `text` prints the tokens a node recorded and so shows how much input it claims.
// Malformed input is compared by its exact message, in most tables with a position. Where a test
// holds its own Parser, it also checks where that stopped, because tokens that do not belong to
// the path must stay unread for the caller.
std::string text(const Tokens& t) { return to_text(t.data_begin(), t.data_end()); }

// The whole source has to be consumed, so an input that a style reads only in part, such as
// `a::b<T>` in expression style, needs its own Parser instead. A failure is recorded with EXPECT,
// since ASSERT cannot be used in a function that returns a value, and the empty Path then reaches
// the caller's comparison.
Path path(std::string_view src, PathStyle style) {
    Parser p = Parser::over(testing::lexed(src));
    auto r = parse_path(p, style);
    EXPECT_TRUE(r) << src << ": " << (r ? "" : r.error().message());
    EXPECT_TRUE(p.at_end()) << src;
    return r ? std::move(r).value() : Path{};
}

// Segment names with their arguments: `a`, `b<..>` (angle) or `f(..)`
// (parenthesised), joined by `::`.
std::string shape(const Path& p) {
    std::string out = p.leading_colon ? "::" : "";
    for (size_t i = 0; i < p.segments.size(); ++i) {
        if (i) out += "::";
        const PathSegment& s = p.segments[i];
        out += s.ident.text;
        // The `::` before `<` is kept so that `b<T>` and `b::<T>` give different shapes.
        // Parentheses have no such mark: `Fn::(A)` prints as `Fn(..)`.
        if (s.args_kind == PathArgsKind::Angle) out += s.angle.colon2 ? "::<..>" : "<..>";
        if (s.args_kind == PathArgsKind::Paren) out += "(..)";
    }
    return out;
}

TEST(Path, SegmentsByStyle) {
    struct Case {
        const char* src;
        PathStyle style;
        const char* shape;
    };
    const Case cases[] = {
        {"a::b<T>::c", PathStyle::Type, "a::b<..>::c"},
        {"a::b::<T>::c", PathStyle::Type, "a::b::<..>::c"},
        {"::std::vec::Vec<u8>", PathStyle::Type, "::std::vec::Vec<..>"},
        {"Fn(A, B) -> C", PathStyle::Type, "Fn(..)"},
        {"a::Fn::(A)", PathStyle::Type, "a::Fn(..)"},
        {"self::a", PathStyle::Type, "self::a"},
        {"super::super::a", PathStyle::Type, "super::super::a"},
        {"crate::a", PathStyle::Type, "crate::a"},
        {"Self::A", PathStyle::Type, "Self::A"},
        {"r#type::r#fn", PathStyle::Type, "r#type::r#fn"},
        {"a::b::<T>::c", PathStyle::Expr, "a::b::<..>::c"},
        {"Vec::<u8>::new", PathStyle::Expr, "Vec::<..>::new"},
        {"a::b", PathStyle::Mod, "a::b"},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(path(c.src, c.style)), c.shape) << c.src;

    // In expression and module style a `<` is not generic arguments.
    Parser expr_style = Parser::over(testing::lexed("a::b<T>"));
    // Stopping early is a success: `a::b` is returned and the `<` stays unread.
    ASSERT_TRUE(parse_path(expr_style, PathStyle::Expr));
    EXPECT_TRUE(expr_style.is_punct("<"));
    Parser mod_style = Parser::over(testing::lexed("a::b::<T>"));
    EXPECT_FALSE(parse_path(mod_style, PathStyle::Mod));
    // `<=` is never generic arguments: `x as usize <= y` compares.
    Parser le = Parser::over(testing::lexed("usize<=y"));
    ASSERT_TRUE(parse_path(le, PathStyle::Type));
    // Only the first mark of `<=` is matched here; what matters is that the parser has not moved
    // past it.
    EXPECT_TRUE(le.is_punct("<"));
    // `a::{` and `a::*` belong to use trees.
    Parser use_tree = Parser::over(testing::lexed("a::{b}"));
    ASSERT_TRUE(parse_path(use_tree, PathStyle::Mod));
    // The `::` itself must remain, so the parser has to see what follows it before consuming it.
    EXPECT_TRUE(use_tree.is_punct("::"));

    Path sugar = path("Fn(A, B) -> C", PathStyle::Type);
    // The return type belongs to the parenthesised arguments, which `shape` cannot show because it
    // prints just `(..)`.
    EXPECT_EQ(text(sugar.segments.at(0).paren), "(A , B) -> C");
    EXPECT_EQ(text(sugar.tokens), "Fn (A , B) -> C");
}

TEST(Path, QualifiedPaths) {
    // The parser fills two out-parameters and returns a Status. The Parser is gone once the lambda
    // returns, so the nodes must stay readable without it.
    auto qualified = [](std::string_view src) {
        Parser p = Parser::over(testing::lexed(src));
        syntax::Optional<QSelf> qself;
        Path path;
        Status s = parse_qpath(p, PathStyle::Type, qself, path);
        EXPECT_TRUE(s) << src << ": " << (s ? "" : s.error().message());
        return std::make_pair(std::move(qself), std::move(path));
    };
    auto [q1, p1] = qualified("<Vec<T> as ::std::iter::IntoIterator>::Item");
    ASSERT_TRUE(q1);
    EXPECT_TRUE(q1->has_as);
    // The position counts the trait's segments in the merged path: `std`, `iter` and
    // `IntoIterator` make 3, so index 3 is `Item`, the first segment after the closing `>`.
    EXPECT_EQ(q1->position, 3u);
    EXPECT_EQ(text(q1->ty->tokens), "Vec < T >");
    EXPECT_EQ(shape(p1), "::std::iter::IntoIterator::Item");
    // The path's tokens include the `<.. as ..>` part, of which `shape` shows only the trait's
    // segments.
    EXPECT_EQ(text(p1.tokens), text(Tokens::own(testing::lexed("<Vec<T> as ::std::iter::IntoIterator>::Item"))));

    auto [q2, p2] = qualified("<[u8]>::len::<T>");
    ASSERT_TRUE(q2);
    EXPECT_FALSE(q2->has_as);
    // Without `as` no segment comes from a trait, so the path starts right after the `>`.
    EXPECT_EQ(q2->position, 0u);
    EXPECT_EQ(q2->ty->kind, TypeKind::Slice);
    EXPECT_EQ(shape(p2), "len::<..>");

    auto [q3, p3] = qualified("<<T as A>::B as C<D>>::E");
    // The self type `<T as A>::B` is itself qualified, with the single trait segment `A` before
    // `B`, hence 1. The outer path holds only `C<D>` and `E`.
    EXPECT_EQ(q3->ty->qself->position, 1u);
    EXPECT_EQ(shape(p3), "C<..>::E");
}

TEST(Path, GenericArgumentKinds) {
    struct Case {
        const char* src;
        GenericArgKind kind;
        bool has_type;
    };
    // The first token often does not settle the kind: `'a` is a lifetime but `'a + Send` a type,
    // and `Item` alone is a type while `=` or `:` after it makes a binding or a constraint.
    const Case cases[] = {
        {"'a", GenericArgKind::Lifetime, false},
        {"'static", GenericArgKind::Lifetime, false},
        {"T", GenericArgKind::Type, true},
        {"N", GenericArgKind::Type, true},  // a bare path is a type until resolved
        {"Vec<u8>", GenericArgKind::Type, true},
        {"&'a T", GenericArgKind::Type, true},
        {"'a + Send", GenericArgKind::Type, true},
        {"dyn A + B", GenericArgKind::Type, true},
        {"3", GenericArgKind::Const, false},
        {"-3", GenericArgKind::Const, false},
        {"true", GenericArgKind::Const, false},
        {"'c'", GenericArgKind::Const, false},
        {"{ N + 1 }", GenericArgKind::Const, false},
        {"Item = u8", GenericArgKind::AssocType, true},
        {"Item<'a> = &'a u8", GenericArgKind::AssocType, true},
        {"N = 3", GenericArgKind::AssocConst, false},
        {"N = { M }", GenericArgKind::AssocConst, false},
        {"Item: Copy + 'static", GenericArgKind::Constraint, false},
        {"Item<T>: Copy", GenericArgKind::Constraint, false},
    };
    for (const Case& c : cases) {
        auto g = parse_generic_argument(testing::lexed(c.src));
        ASSERT_TRUE(g) << c.src << ": " << g.error().message();
        EXPECT_EQ(g->kind, c.kind) << c.src;
        EXPECT_EQ(static_cast<bool>(g->ty), c.has_type) << c.src;
        // The recorded tokens must span the whole argument, including the name and `=` of a
        // binding.
        EXPECT_EQ(text(g->tokens), testing::text_of(c.src)) << c.src;
    }
    auto assoc = parse_generic_argument(testing::lexed("Item = Vec<u8>"));
    // For a binding, `ty` holds just the right-hand side.
    EXPECT_EQ(text(assoc->ty->tokens), "Vec < u8 >");
}

TEST(Path, AngleArguments) {
    auto a = parse_angle_args(testing::lexed("::<'a, T, 3,>"));
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_TRUE(a->colon2);
    // The trailing comma adds no fourth argument. The assertion also protects the indexing below.
    ASSERT_EQ(a->args.size(), 3u);
    EXPECT_TRUE(a->args.trailing_comma());
    EXPECT_EQ(a->args.items[0].value.kind, GenericArgKind::Lifetime);
    EXPECT_EQ(a->args.items[2].value.kind, GenericArgKind::Const);

    auto empty = parse_angle_args(testing::lexed("<>"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->args.empty());
    EXPECT_FALSE(empty->colon2);

    // `>>` closes two lists one `>` at a time.
    auto nested = parse_angle_args(testing::lexed("<Vec<u8>>"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->args.items.at(0).value.ty->path.segments.at(0).angle.args.size(), 1u);
}

TEST(Path, Errors) {
    struct Case {
        const char* src;
        const char* error;
    };
    auto angle = [](const TokenStream& ts) { return parse_angle_args(ts); };
    // The number after `@` is an offset into the source: in `<Item = 'a>` the lifetime starts at
    // 8. End of input has no place there and gives -1.
    const Case cases[] = {
        {"<A", "error: expected `,` or `>`, found end of input @-1"},
        {"<A>>", "error: unexpected token @3"},
        {"A", "error: expected `<`, found identifier `A` @0"},
        {"<const N: usize>", "error: expected lifetime, type, or constant, found keyword `const` @1"},
        {"<Item = 'a>", "error: lifetimes are not permitted in this context @8"},
        {"<'a: 'b>", "error: expected `,` or `>`, found `:` @3"},
        {"<a::Item = u8>", "error: expected `,` or `>`, found `=` @9"},
        {"<Item =>", "error: expected `,` or `>`, found `=>` @6"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.src, angle), c.error) << c.src;

    // `parse_path` succeeds when it stops before a token it cannot use, so leftovers are turned
    // into an error here.
    auto mod = [](const TokenStream& ts) {
        Parser p = Parser::over(ts);
        auto r = parse_path(p, PathStyle::Type);
        if (r && !p.at_end()) return Result<Path>(Error("unexpected token", p.span()));
        return r;
    };
    // A plain keyword is refused as a segment, first or later, although `r#fn` is accepted above.
    const Case path_cases[] = {
        {"a::", "error: expected identifier, found end of input @-1"},
        {"a::fn", "error: expected identifier, found keyword `fn` @3"},
        {"match", "error: expected identifier, found keyword `match` @0"},
        {"a::<", "error: expected one of `>`, a const expression, lifetime, or type, found end of input @-1"},
        {"Fn(A B)", "error: expected `,` or `)`, found identifier `B` @5"},
        {"Fn() ->", "error: expected type, found end of input @-1"},
    };
    for (const Case& c : path_cases) EXPECT_EQ(outcome(c.src, mod), c.error) << c.src;
}

TEST(Path, BoundLifetimes) {
    // Success and failure both come back as a string; the message alone carries no `error:` prefix
    // or position. Tokens after the binder, like `Fn`, must not show up in the text.
    auto binder = [](std::string_view src) {
        Parser p = Parser::over(testing::lexed(src));
        auto r = parse_bound_lifetimes(p);
        return r ? text(*r) : r.error().message();
    };
    EXPECT_EQ(binder("for<'a, 'b: 'a + 'c,> Fn"), "for < 'a , 'b : 'a + 'c ,>");
    EXPECT_EQ(binder("for<> Fn"), "for <>");
    EXPECT_EQ(binder("for<#[attr] 'a> Fn"), "for <# [attr] 'a >");
    // A lifetime is lexed as a `'` mark followed by an identifier, so the token found is the quote
    // alone.
    EXPECT_EQ(binder("for<'a 'b>"), "expected `,` or `>`, found `'`");
    EXPECT_EQ(binder("for<1>"), "expected lifetime, found literal `1`");
    EXPECT_EQ(binder("<'a>"), "expected `for`, found `<`");
}

// A None-delimited group (`$p:path`) at a path's start is the whole path.
TEST(Path, Fragments) {
    TokenStream ts = testing::with_fragment("", "a::b<T>", "");
    Parser p = Parser::over(ts);
    auto r = parse_path(p, PathStyle::Type);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(shape(*r), "a::b<..>");
    EXPECT_TRUE(p.at_end());
    EXPECT_EQ(to_text(r->tokens.stream()), "a::b < T >");

    // The fragment is only the first bound: its group ends that path, and `+ Send` outside still
    // belongs to the `impl` type.
    auto bound = parse_type(testing::with_fragment("impl ", "Iterator<Item = u8>", " + Send"));
    ASSERT_TRUE(bound) << bound.error().message();
    EXPECT_EQ(bound->kind, TypeKind::ImplTrait);

    // Written bare, `1 + 2` would need braces to be a generic argument; as a fragment it counts as
    // one constant expression.
    auto konst = parse_type(testing::with_fragment("Foo<", "1 + 2", ">"));
    ASSERT_TRUE(konst) << konst.error().message();
    EXPECT_EQ(konst->path.segments.at(0).angle.args.items.at(0).value.kind, GenericArgKind::Const);
}

}  // namespace
}  // namespace syntax
