// Type and generics utilities.
#include <gtest/gtest.h>

#include "derive_fixture.h"
#include "derive/model/self_type.h"
#include "derive/util.h"
#include "syntax/print.h"

namespace stepforge::testing {
namespace {

using namespace syntax;

// Both results are dereferenced without a check, so src must lex and parse as a type. Tests that
// take less certain input check ok() first, as SingleStrings does.
Type parsed_type(const char* src) { return *parse_type(*lex(src)); }

// The builder's first state, `((),)`, as its tokens.
TokenStream unit_state() { return *lex("((),)"); }

TEST(Util, TupleTypes) {
    // An empty tuple has no comma, but a tuple of one must keep its trailing comma: in Rust `(u8)`
    // is just u8 in parentheses, while `(u8,)` is a tuple.
    EXPECT_EQ(flat(to_tokens(type_tuple({}))), "( )");
    EXPECT_EQ(flat(to_tokens(type_tuple({parsed_type("u8")}))), "( u8 , )");
    EXPECT_EQ(flat(to_tokens(type_tuple({parsed_type("u8"), parsed_type("(String,)"), ident_to_type({"__b", {}})}))),
              flat_source("(u8, (String,), __b,)"));
    EXPECT_EQ(flat(to_tokens(empty_type())), "( )");
    // Elements pushed after construction must print the same way, so the comma cannot depend on
    // type_tuple having been given the elements.
    Type t = empty_type_tuple();
    t.elems.push_back(parsed_type("u8"));
    EXPECT_EQ(flat(to_tokens(t)), flat_source("(u8,)"));
    EXPECT_EQ(flat(to_tokens(ident_to_type({"r#type", {}}))), "r#type");
}

TEST(Util, SingleStrings) {
    // A null second entry means no string is expected. A leading `::`, a second segment or generic
    // arguments, even the empty `::<>`, each rule a path out, while a raw name passes with its
    // `r#` kept.
    const std::pair<const char*, const char*> paths[] = {
        {"skip", "skip"}, {"::skip", nullptr}, {"a::skip", nullptr}, {"skip::<T>", nullptr},
        {"skip::<>", nullptr}, {"r#skip", "r#skip"},
    };
    for (auto [src, want] : paths) {
        auto e = parse_expr(*lex(src));
        ASSERT_TRUE(e.ok()) << src << ": " << e.error().message();
        auto got = expr_to_single_string(*e);
        EXPECT_EQ(got.has_value(), want != nullptr) << src;
        // Presence is compared on its own first, so a wrong answer in either direction is reported
        // above and never dereferenced here.
        if (got && want) {
            EXPECT_EQ(*got, want);
        }
    }
    // `Fn()` has one plain segment but parenthesized arguments, which must also disqualify it. It
    // goes through the type parser because as an expression it would be a call, the case `into()`
    // covers below.
    auto fn = parse_type(*lex("Fn()"));
    ASSERT_TRUE(fn.ok());
    EXPECT_FALSE(path_to_single_string(fn->path));
    for (const char* src : {"\"into\"", "(into)", "!into", "into()"}) {
        auto e = parse_expr(*lex(src));
        ASSERT_TRUE(e.ok()) << src;
        EXPECT_FALSE(expr_to_single_string(*e)) << src;
    }
}

TEST(Util, StripRawPrefix) {
    // One prefix is removed, and only at the very start: `r#r#x` loses the first `r#` and keeps
    // the second, a bare `r#` becomes empty, and `xr#y` is unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"r#match", "match"}, {"match", "match"}, {"r#r#x", "r#x"}, {"r#", ""}, {"xr#y", "xr#y"},
    };
    for (auto [in, want] : cases) EXPECT_EQ(strip_raw_ident_prefix(in), want);
}

TEST(Util, ModifyGenericsCopiesAndInsertsAfterLifetimes) {
    Model m("struct Foo<'a, 'b, T> where T: Copy { x: &'a &'b T }");
    ASSERT_TRUE(m.info) << m.error;
    Generics g = m.info->modify_generics([](Generics& g) {
        // The index is taken once, before any insertion, and is 2 here. X goes in at 2, then Y at
        // 2 pushes X to 3, which is why the expected order is 'a, 'b, Y, X, T.
        size_t at = g.lifetime_count();
        for (const char* name : {"X", "Y"}) {
            GenericParam p;
            p.ident = Ident{name, {}};
            g.params.insert(at, p);
        }
    });
    TokenStream out, original;
    print_generics_impl(g, out);
    print_where_clause(g, out);
    // Printed after the edit, to show that the callback worked on a copy and the model's own list
    // still has three parameters.
    print_generics_impl(*m.info->generics, original);
    EXPECT_EQ(flat(out), flat_source("<'a, 'b, Y, X, T> where T: Copy"));
    EXPECT_EQ(flat(original), flat_source("<'a, 'b, T>"));
}

// The struct's arguments with the builder's first state inserted at the
// front: as the hack edits the list, and as the generators print it.
TEST(Util, TypesGenericsHackCommas) {
    // The state goes in at index 0 of the arguments, yet it is expected after 'a, since the
    // lifetimes print first. A struct without generics still gains its angle brackets, and a list
    // with only lifetimes ends in a comma even when its source had none.
    const std::pair<const char*, const char*> cases[] = {
        {"struct Foo { x: u8 }", "<((),)>"},
        {"struct Foo<'a, T, const N: usize> { x: u8 }", "<'a, ((),), T, N>"},
        {"struct Foo<'a> { x: u8 }", "<'a, ((),),>"},
        {"struct Foo<'a, T,> { x: u8 }", "<'a, ((),), T,>"},
    };
    for (auto [src, want] : cases) {
        Model m(src);
        ASSERT_TRUE(m.info) << m.error;
        // A one-element tuple holding the empty tuple is the same `((),)` that unit_state gives as
        // tokens, so both routes can be held to one expected string.
        AngleArgs args = modify_types_generics_hack(*m.info->generics, [](AngleArgs& a) {
            a.args.insert(0, type_argument(type_tuple({empty_type()})));
        });
        EXPECT_EQ(flat(to_tokens(args)), flat_source(want)) << src;
        TokenStream printed;
        print_type_args_with(*m.info->generics, unit_state(), printed);
        EXPECT_EQ(flat(printed), flat_source(want)) << src;
    }
}

// The argument list is built (the hack) or printed (the generators)
// directly; both must give, tokens, spacing and spans alike, the list
// parsed back from the printed arguments with the state inserted first.
TEST(Util, TypePositionArgsMatchTheParsedRendering) {
    // The sources vary what can disturb commas and order: no list, an empty list, trailing commas,
    // a lifetime after a type, and bounds, defaults, attributes and raw names on the parameters.
    for (const char* src : {"struct Foo { x: u8 }", "struct Foo<> { x: u8 }", "struct Foo<'a> { x: &'a u8 }",
                            "struct Foo<'a,> { x: &'a u8 }", "struct Foo<T,> { x: T }", "struct Foo<T, U> { x: T }",
                            "struct Foo<T, 'a> { x: &'a T }", "struct Foo<T, 'a,> { x: &'a T }",
                            "struct Foo<'a, 'b: 'a, T: Clone = u8, const N: usize = 2> where T: Copy { x: &'a &'b [T; N] }",
                            "struct Foo<#[cfg(x)] 'a, r#T> { x: &'a r#T }"}) {
        Model m(src);
        ASSERT_TRUE(m.info) << src << ": " << m.error;
        auto insert = [](AngleArgs& a) { a.args.insert(0, type_argument(type_tuple({empty_type()}))); };
        TokenStream rendering;
        print_generics_type_args(*m.info->generics, rendering);
        auto parsed = parse_angle_args(rendering);
        // If the rendering does not parse as arguments, the list starts empty, and the expected
        // result is the inserted state alone.
        AngleArgs expected = parsed ? std::move(parsed).value() : AngleArgs{};
        insert(expected);
        TokenStream want = to_tokens(expected), printed;
        print_type_args_with(*m.info->generics, unit_state(), printed);
        for (const TokenStream& got : {to_tokens(modify_types_generics_hack(*m.info->generics, insert)), printed}) {
            // This has to stop the test on a mismatch, because the loop below indexes want with
            // positions from got.
            ASSERT_EQ(got.size(), want.size()) << src;
            for (size_t i = 0; i < got.size(); ++i) {
                const Token &g = got.toks[i], &w = want.toks[i];
                EXPECT_TRUE(g.kind == w.kind && g.text == w.text.view() && g.spacing == w.spacing && g.span == w.span &&
                            g.len == w.len)
                    << src << " at token " << i;
            }
        }
    }
}

TEST(Util, ReplaceSelf) {
    TokenStream port = *lex("Port<T>");
    const std::pair<const char*, const char*> types[] = {
        {"Option<Box<Self>>", "Option<Box<Port<T>>>"},
        {"Vec<Self>", "Vec<Port<T>>"},
        {"u8", "u8"},
        {"fn(Self) -> Self", "fn(Port<T>) -> Port<T>"},
    };
    for (auto [in, want] : types) EXPECT_EQ(flat(replace_self(*lex(in), port, false)), flat_source(want)) << in;
    // In an expression the arguments need the `::`, since Rust would read the `<` of
    // `Port<T>::DEFAULT` as a comparison. Hence the second token list and the true flag.
    TokenStream turbofish = *lex("Port::<T>");
    // The last two rows fix the scope of the replacement: Self inside a nested impl or fn stays as
    // written, as it does not mean the outer type there, while Self in the enclosing block after
    // it is still replaced.
    const std::pair<const char*, const char*> exprs[] = {
        {"Self::DEFAULT", "Port::<T>::DEFAULT"},
        {"Self { a: 1 }", "Port::<T> { a: 1 }"},
        {"{ struct L; impl L { fn f() -> Self { L } } Self::new() }",
         "{ struct L; impl L { fn f() -> Self { L } } Port::<T>::new() }"},
        {"{ fn helper(x: Self) {} Self::X }", "{ fn helper(x: Self) {} Port::<T>::X }"},
    };
    for (auto [in, want] : exprs) EXPECT_EQ(flat(replace_self(*lex(in), turbofish, true)), flat_source(want)) << in;
}

}  // namespace
}  // namespace stepforge::testing

namespace stepforge::testing {
namespace {

// The generators print their generics without copying the struct's list:
// in each form, the result must be what inserting into a copy and printing
// gives, after the lifetimes (the setters) and first (the builder type).
TEST(Util, InsertingPrintMatchesInsertEach) {
    using syntax::GenericsForm;
    // Each form is paired with the ordinary printer that serves as its reference.
    const std::pair<GenericsForm, void (*)(const syntax::Generics&, syntax::TokenStream&)> forms[] = {
        {GenericsForm::Decl, syntax::print_generics_decl},
        {GenericsForm::Impl, syntax::print_generics_impl},
        {GenericsForm::TypeArgs, syntax::print_generics_type_args},
    };
    for (const char* src : {"struct Foo { x: u8 }", "struct Foo<'a> { x: &'a u8 }", "struct Foo<T,> { x: T }",
                            "struct Foo<'a, 'b: 'a, T: Clone = u8, const N: usize = 2> { x: &'a &'b [T; N] }",
                            "struct Foo<'a,> { x: &'a u8 }"}) {
        Model m(src);
        ASSERT_TRUE(m.info) << m.error;
        // For a struct without lifetimes both positions are 0 and the same case simply runs twice.
        for (size_t at : {size_t{0}, m.info->lifetime_count()})
            for (size_t count : {0u, 1u, 3u}) {
                // As insert_each leaves them: last first.
                syntax::Output names;
                // The test comes before the decrement, so the unsigned index cannot wrap and a
                // count of 0 writes nothing. For 3 the names come out as __f2, __f1, __f0, with a
                // comma before all but the first.
                for (size_t i = count; i-- > 0;) {
                    if (i + 1 < count) names.punct(',');
                    names.ident("__f" + std::to_string(i));
                }
                syntax::Generics copy = m.info->modify_generics([&](syntax::Generics& g) {
                    syntax::Vec<syntax::GenericParam> added;
                    // Filled in ascending order, unlike names above, because insert_each does the
                    // reversing.
                    for (size_t i = 0; i < count; ++i) {
                        syntax::GenericParam p;
                        p.ident = syntax::Ident{"__f" + syntax::to_str(i), {}};
                        added.push_back(p);
                    }
                    g.params.insert_each(at, std::move(added));
                });
                // The same prepared names are appended on each call, so one writer serves all
                // three forms.
                const auto write_names = [&](syntax::Output& o) { o.append(names); };
                const syntax::Writer writer(write_names);
                for (auto [form, print] : forms) {
                    syntax::TokenStream expected;
                    syntax::Output got;
                    print(copy, expected);
                    // With no names to insert the writer is null, and the output must equal the
                    // plain printing of the unchanged list.
                    syntax::print_generics_inserting(*m.info->generics, form, at, count ? &writer : nullptr, got);
                    EXPECT_EQ(flat(got), flat(expected)) << src << " at " << at << " with " << count;
                }
            }
    }
}

}  // namespace
}  // namespace stepforge::testing
