// Types and bounds: what parses (and prints back to its tokens), the kinds
// and parts the derive reads, the errors, fragments and nesting bounds.
#include <gtest/gtest.h>

#include "grammar_fixture.h"

namespace syntax {
namespace {

using testing::outcome;
using testing::text_of;
using testing::type_rule;

// A parse error fails the expectation with the source and the message but doesn't stop the test: a
// default-made Type comes back, and the caller's own checks then run on that.
Type type(std::string_view src) {
    auto t = parse_type(testing::lexed(src));
    EXPECT_TRUE(t) << src << ": " << (t ? "" : t.error().message());
    return t ? std::move(t).value() : Type{};
}

// Renders just the range that the Tokens marks. Strings compared with this carry the renderer's
// spacing, so `Vec<u8>` has to be expected as `Vec < u8 >`.
std::string text(const Tokens& t) { return to_text(t.data_begin(), t.data_end()); }

// The expected value is the same source rendered as tokens, so no case needs its output written
// out. It also means details of the spelling have to survive parsing: the trailing comma of
// `Vec<u8,>`, the empty list of `Vec<>`, the `::` of `Vec::<u8>` and the dangling `+` of `impl
// Copy +`.
TEST(Type, ParsesAndPrintsBack) {
    const char* cases[] = {
        "u8", "Vec<u8>", "Vec<Vec<u8>>", "Vec<Vec<Vec<u8>>>", "Vec::<u8>", "Vec<u8,>", "Vec<>",
        "HashMap<String, Vec<(u8, &'static str)>>", "Foo<'a, T, 3, -1, { N + 1 }, true, 'c'>",
        "Foo<Item = u8, Item: Copy + 'static, N = 3, M = { 4 }>", "Foo<Item<'a> = &'a u8>", "Foo<'a + Send>",
        "::std::vec::Vec<u8>", "crate::a::B", "self::a", "super::a", "Self", "Self::Assoc",
        "<T as Trait>::X", "<T as Trait<U>>::X<V>", "<T>::X::Y", "<Vec<T> as IntoIterator>::Item",
        "<<T as A>::B as C>::D", "<dyn A + Send as C>::D", "<T as ::std::ops::Add<Output = T>>::Output",
        "Fn()", "Fn(u8,) -> u8", "FnMut(&mut u8) -> &u8", "Fn::(u8)", "a::Fn(u8)::Output",
        "&u8", "&'a u8", "&'a mut u8", "&&u8", "& &u8", "&'a &'b mut u8", "*const u8", "*mut *const u8",
        "[u8]", "[u8; 3]", "[u8; N + 1]", "[[u8; 3]; { N }]", "()", "(u8)", "(u8,)", "(u8, u16,)", "((u8))",
        "!", "_", "fn()", "fn(u8) -> u8", "fn(x: u8, _: u16)", "fn(&x: u8, mut y: u8)", "fn(u8, ...)",
        "fn(x: u8, args: ...)", "fn() -> !", "unsafe fn()", "extern fn()", "extern \"C\" fn()",
        "unsafe extern \"C\" fn(#[attr] u8, ...) -> u8", "for<'a> fn(&'a u8) -> &'a u8",
        "for<'a, 'b: 'a> unsafe extern \"C\" fn(&'a u8)", "for<> fn()", "for<T: Copy> fn(T)",
        "impl Copy", "impl Copy + Send + 'static", "impl 'a + Copy", "impl ?Sized + Copy",
        "impl Iterator<Item = u8>", "impl Fn() -> u8 + Send", "impl for<'a> Fn(&'a u8)", "impl Copy +",
        "impl (Copy) + (?Sized)", "impl use<'a, T> + Sized", "impl ~const Drop", "impl const Drop",
        "impl async Fn()", "dyn Copy", "dyn Copy + Send", "dyn 'static + Copy", "dyn for<'a> Fn(&'a u8)",
        "dyn Fn(u8) -> u8 + Send + 'static", "Copy + Send", "'static + Copy", "?Sized", "?Sized + Copy",
        "(Copy) + Send", "for<'a> Trait<'a> + Send", "(dyn Copy + Send)", "&(dyn Copy + Send)",
        "Box<dyn Fn(u8) -> u8 + Send>", "Box<(dyn A + Send)>", "m!()", "m![u8]", "a::m! {}",
        "Option<Box<dyn Fn(&mut Vec<u8>) -> Result<(), E> + Send + Sync + 'static>>",
        "&'a [&'b mut dyn for<'c> FnMut(&'c u8) -> bool]",
    };
    // A source that fails to parse yields an `error: ...` string here, which cannot equal its own
    // token text, so the mismatch shows the parser's message. EXPECT lets the remaining cases run.
    for (const char* src : cases) EXPECT_EQ(outcome(src, type_rule()), text_of(src)) << src;
}

// `elems` holds the types directly inside wrappers and tuples. Paths, fn pointers, trait lists and
// macros expect zero there even when they mention other types, as `a::B<C>` and `fn(A) -> B` do.
TEST(Type, KindsAndParts) {
    // `elems` counts direct children only: `&&A` has one, the inner reference, which in turn holds
    // `A`.
    struct Case {
        const char* src;
        TypeKind kind;
        size_t elems;
    };
    // Near twins sit side by side because one token changes the kind. The comma in `(A,)` makes a
    // tuple where `(A)` is a Paren. `for<'a>` before `fn` leads to BareFn, but before a path to
    // TraitObject. A list joined by `+` is a TraitObject even without `dyn`, whether it opens with
    // a path, a lifetime or parentheses.
    const Case cases[] = {
        {"a::B<C>", TypeKind::Path, 0},
        {"<T as X>::Y", TypeKind::Path, 0},
        {"()", TypeKind::Tuple, 0},
        {"(A,)", TypeKind::Tuple, 1},
        {"(A, B)", TypeKind::Tuple, 2},
        {"(A)", TypeKind::Paren, 1},
        {"&'a mut A", TypeKind::Reference, 1},
        {"&&A", TypeKind::Reference, 1},
        {"*const A", TypeKind::Ptr, 1},
        {"[A]", TypeKind::Slice, 1},
        {"[A; 2]", TypeKind::Array, 1},
        {"fn(A) -> B", TypeKind::BareFn, 0},
        {"for<'a> fn(&'a A)", TypeKind::BareFn, 0},
        {"!", TypeKind::Never, 0},
        {"_", TypeKind::Infer, 0},
        {"impl A + B", TypeKind::ImplTrait, 0},
        {"dyn A", TypeKind::TraitObject, 0},
        {"A + B", TypeKind::TraitObject, 0},
        {"'a + A", TypeKind::TraitObject, 0},
        {"(A) + B", TypeKind::TraitObject, 0},
        {"for<'a> A<'a>", TypeKind::TraitObject, 0},
        {"m!()", TypeKind::Macro, 0},
    };
    for (const Case& c : cases) {
        Type t = type(c.src);
        EXPECT_EQ(t.kind, c.kind) << c.src;
        EXPECT_EQ(t.elems.size(), c.elems) << c.src;
    }
    Type r = type("&'a mut Vec<u8>");
    // The element's token range covers the inner type alone, without the `&'a mut` in front of it.
    EXPECT_EQ(text(r.elems.at(0).tokens), "Vec < u8 >");
    EXPECT_EQ(r.height, 3u);  // reference, path, u8
    Type tuple = type("(u8, [u16; 2])");
    // Goes from tuple member 1, the array, to the array's element type and reads that path's first
    // segment. The length `2` is not among the array's elems.
    EXPECT_EQ(tuple.elems.at(1).elems.at(0).path.segments.at(0).ident.text, "u16");
    // A macro type keeps its name in `path`, the field that ordinary path types use too.
    EXPECT_EQ(type("m!(a b)").path.segments.at(0).ident.text, "m");
    // `&&T` is two references.
    EXPECT_EQ(type("&&u8").elems.at(0).kind, TypeKind::Reference);
}

// Each expected string joins the message and, after `@`, the position where the offending token
// starts in the source: in `Vec<u8 u16>` the `u16` begins at 7. Input that runs out at the top
// level gives -1. When a bracketed group runs out, the position is that of its opening delimiter,
// which is why `[u8;]` reports 0 and not 4.
TEST(Type, Errors) {
    struct Case {
        const char* src;
        const char* error;
    };
    // The `+` cases differ in what they blame. After `dyn` or `impl` in a place that takes no bare
    // `+`, the error is an ambiguity located at that keyword, so `Box<&dyn A + Send>` gives 5.
    // After a complete type that is not a path, the message prints the whole left side and points
    // to its start, so `&'a T + Send` gives 0. Leftover input is an error as well: `Vec<u8>>` is
    // refused at its second `>`.
    const Case cases[] = {
        {"", "error: expected type, found end of input @-1"},
        {"u8 u16", "error: unexpected token @3"},
        {"1", "error: expected type, found literal `1` @0"},
        {"Vec<u8", "error: expected `,` or `>`, found end of input @-1"},
        {"Vec<u8>>", "error: unexpected token @7"},
        {"Vec<u8 u16>", "error: expected `,` or `>`, found identifier `u16` @7"},
        {"Vec<,>", "error: expected one of `>`, a const expression, lifetime, or type, found `,` @4"},
        {"Foo<const N>", "error: expected lifetime, type, or constant, found keyword `const` @4"},
        {"Foo<(1)>", "error: expected type, found literal `1` @5"},
        {"Foo<-x>", "error: expressions must be enclosed in braces to be used as const generic arguments @4"},
        {"Foo<1 + 2>", "error: expressions must be enclosed in braces to be used as const generic arguments @4"},
        {"Foo<A = 'a>", "error: lifetimes are not permitted in this context @8"},
        {"Foo<A = >", "error: missing type to the right of `=` @8"},
        {"Foo<a::A = B>", "error: expected `,` or `>`, found `=` @9"},
        {"Foo<A == B>", "error: expected `,` or `>`, found `==` @6"},
        {"*u8", "error: expected `mut` or `const` keyword in raw pointer type @1"},
        {"&mut 'a u8", "error: lifetime must precede `mut` @5"},
        {"[u8;]", "error: expected expression, found `]` @0"},
        {"[u8, u8]", "error: expected `;` or `]`, found `,` @3"},
        {"[]", "error: expected type, found `]` @0"},
        {"(u8 u16)", "error: expected `,` or `)`, found identifier `u16` @4"},
        {"<T>", "error: expected `::`, found end of input @-1"},
        {"<T Trait>::X", "error: expected `as` or `>`, found identifier `Trait` @3"},
        {"<T as>::X", "error: expected identifier, found `>` @5"},
        {"a::", "error: expected identifier, found end of input @-1"},
        {"a::fn", "error: expected identifier, found keyword `fn` @3"},
        {"fn", "error: expected `(`, found end of input @-1"},
        {"extern 1 fn()", "error: non-string ABI literal @7"},
        {"extern \"C\" unsafe fn()", "error: expected `fn`, found keyword `unsafe` @11"},
        {"const fn()", "error: an `fn` pointer type cannot be `const` @0"},
        {"async fn()", "error: an `fn` pointer type cannot be `async` @0"},
        {"fn() -> u8 + Send", "error: expected a path on the left-hand side of `+`, not `fn () -> u8` @0"},
        {"fn() -> impl A + B", "error: ambiguous `+` in a type @8"},
        {"&dyn A + Send", "error: ambiguous `+` in a type @1"},
        {"&impl A + Send", "error: ambiguous `+` in a type @1"},
        {"&'a T + Send", "error: expected a path on the left-hand side of `+`, not `& 'a T` @0"},
        {"(dyn A) + Send", "error: expected a path on the left-hand side of `+`, not `(dyn A)` @0"},
        {"Box<&dyn A + Send>", "error: ambiguous `+` in a type @5"},
        {"impl", "error: at least one trait must be specified @0"},
        {"impl 'a", "error: at least one trait must be specified @0"},
        {"dyn 'a", "error: at least one trait is required for an object type @0"},
        {"impl ('a)", "error: lifetime bounds may not be parenthesized @6"},
        {"impl ?'a", "error: `?` may only modify trait bounds, not lifetime bounds @6"},
        {"impl !Copy", "error: negative bounds are not supported @5"},
        {"impl dyn Copy", "error: invalid `dyn` keyword @5"},
        {"impl (Copy Send)", "error: expected `)`, found identifier `Send` @11"},
        {"'a", "error: expected type, found lifetime @0"},
        {"m!", "error: expected one of `(`, `[`, or `{`, found end of input @-1"},
        {"...", "error: unexpected `...` @0"},
        {"typeof(x)", "error: `typeof` is a reserved keyword but unimplemented @0"},
        {"for<1> fn()", "error: expected lifetime, found literal `1` @4"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.src, type_rule()), c.error) << c.src;
}

// A None-delimited group (a macro_rules `$t:ty`) is one whole type.
TEST(Type, Fragments) {
    // The group keeps `dyn A + Send` together as the referent. The same tokens without a group are
    // refused as an ambiguous `+`, as the Errors test expects of `&dyn A + Send`.
    auto t = parse_type(testing::with_fragment("&", "dyn A + Send", ""));
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(t->kind, TypeKind::Reference);
    ASSERT_EQ(t->elems.at(0).kind, TypeKind::Group);
    EXPECT_EQ(t->elems[0].elems.at(0).kind, TypeKind::TraitObject);
    // The group prints no delimiters of its own, so the text alone doesn't show that it was there;
    // only the Group kind does.
    EXPECT_EQ(to_text(to_tokens(*t)), "& dyn A + Send");

    auto arg = parse_type(testing::with_fragment("Vec<", "u8", ">"));
    ASSERT_TRUE(arg);
    // The fragment stays a Group as a generic argument too, so code that looks for a Path there
    // has to look through the group first.
    EXPECT_EQ(arg->path.segments.at(0).angle.args.items.at(0).value.ty->kind, TypeKind::Group);

    // The self type is the whole fragment, and `as` is read from the tokens after the group.
    auto qualified = parse_type(testing::with_fragment("<", "Vec<u8>", " as IntoIterator>::Item"));
    ASSERT_TRUE(qualified);
    EXPECT_EQ(qualified->qself->ty->kind, TypeKind::Group);

    // An empty group is nothing.
    auto empty = parse_type(testing::with_fragment("", "", "u8"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, TypeKind::Path);

    // Without a group, a path before `+ Send` starts a trait list, as in `Copy + Send`. Inside a
    // fragment the same path is a finished type, so the `+` is refused.
    auto plus = parse_type(testing::with_fragment("", "u8", " + Send"));
    ASSERT_FALSE(plus);
    EXPECT_EQ(plus.error().message(), "expected a path on the left-hand side of `+`, not `u8`");
    // A fragment must hold exactly one type: `u16` is left over inside the group and is reported
    // there, not taken as a second type.
    auto partial = parse_type(testing::with_fragment("", "u8 u16", ""));
    ASSERT_FALSE(partial);
    EXPECT_EQ(partial.error().message(), "unexpected token");
}

// The tokens a parser has not consumed.
std::string rest(const Parser& p) {
    // Builds a range from the parser's position to its end over the same buffer, so looking at the
    // remainder consumes nothing.
    Tokens t;
    t.buf = p.buffer();
    t.begin = p.pos();
    t.end = p.end();
    return text(t);
}

TEST(Type, Bounds) {
    // Joins the parsed list, or the error message, with the unread tokens, so that one comparison
    // checks both the result and where the parser stopped. What follows the list is left to the
    // caller and is not an error.
    auto bounds = [](std::string_view src) {
        Parser p = Parser::over(testing::lexed(src));
        auto b = parse_bounds(p);
        std::string out = b ? text(*b) : b.error().message();
        out += " | rest: ";
        out += rest(p);
        return out;
    };
    // The list stops before anything that cannot continue it.
    EXPECT_EQ(bounds("Copy + 'a + ?Sized, T"), "Copy + 'a + ? Sized | rest: , T");
    EXPECT_EQ(bounds("for<'a> Fn(&'a u8) -> u8 + Send {}"), "for < 'a > Fn (& 'a u8) -> u8 + Send | rest: {}");
    // A trailing `+` belongs to the list and is consumed, while the `where` after it stays for the
    // caller.
    EXPECT_EQ(bounds("Copy + where"), "Copy + | rest: where");
    // An empty list is a success that consumes nothing, hence the blank before the bar. The demand
    // for at least one trait belongs to `impl` and `dyn`, as the Errors test shows.
    EXPECT_EQ(bounds("= u8"), " | rest: = u8");
    EXPECT_EQ(bounds("(Copy) + (for<'a> Tr<'a>)"), "(Copy) + (for < 'a > Tr < 'a >) | rest: ");
}

TEST(Type, NoBoundsAndReturnTypes) {
    Parser p = Parser::over(testing::lexed("impl A + B"));
    // Several bounds after `impl` are an error here, whereas a plain path simply ends before the
    // `+`, as the next case shows.
    EXPECT_FALSE(parse_type_no_bounds(p));
    Parser q = Parser::over(testing::lexed("A + B"));
    auto t = parse_type_no_bounds(q);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, TypeKind::Path);
    // The `+` has to remain unread so that the caller can decide what it means.
    EXPECT_TRUE(q.is_punct("+"));
    Parser r = Parser::over(testing::lexed("Vec<u8> {}"));
    // The input has no arrow: reading starts at the type itself and must leave the brace group,
    // such as a function body, untouched.
    ASSERT_TRUE(parse_return_type(r));
    EXPECT_TRUE(r.is_group(Delimiter::Brace));
}

// Nesting of 256 must parse, and 100000 must come back as an ordinary error. A recursive parser
// without a bound could run out of stack on the latter.
TEST(Type, Depth) {
    auto parens = parse_type(testing::nested_groups(256, Delimiter::Parenthesis, "u8"));
    ASSERT_TRUE(parens) << parens.error().message();
    // Each of the 256 parentheses adds one level to the height, and `u8` itself is the last: 256 +
    // 1 = 257.
    EXPECT_EQ(parens->height, 257u);
    // Angle brackets and `&` form no token groups, so here the depth comes from types within types
    // alone.
    EXPECT_TRUE(parse_type(testing::repeated(256, "Vec<", "u8", ">")));
    EXPECT_TRUE(parse_type(testing::repeated(256, "&", "u8", "")));

    const size_t n = 100000;
    // One entry for each of several ways in which a type can contain another. A new recursive form
    // in the grammar deserves an entry too, since a path that skips the depth count would go
    // unnoticed by the others.
    const std::pair<const char*, TokenStream> deep[] = {
        {"parentheses", testing::nested_groups(n, Delimiter::Parenthesis, "u8")},
        {"slices", testing::nested_groups(n, Delimiter::Bracket, "u8")},
        {"references", testing::repeated(n, "&", "u8", "")},
        {"pointers", testing::repeated(n, "*const", "u8", "")},
        {"generic arguments", testing::repeated(n, "Vec<", "u8", ">")},
        {"qualified paths", testing::repeated(n, "<", "u8", ">::X")},
        {"fn returns", testing::repeated(n, "fn() ->", "u8", "")},
        {"Fn sugar", testing::repeated(n, "dyn Fn() ->", "u8", "")},
    };
    for (const auto& [what, ts] : deep) {
        auto t = parse_type(ts);
        ASSERT_FALSE(t) << what;
        // All shapes must end in the same message, whichever construct was being parsed when the
        // limit was reached.
        EXPECT_EQ(t.error().message(), "nesting too deep: more than 400 levels") << what;
    }
}

}  // namespace
}  // namespace syntax
