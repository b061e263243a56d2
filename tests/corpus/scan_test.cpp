// The corpus checker on fixtures: which tokens the scan hands to the item
// and expression parsers, what it leaves alone, and the round-trip compare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roundtrip.h"
#include "scan.h"
#include "syntax/lexer.h"

namespace {

// Each candidate as "I: tokens" or "E: tokens".
std::vector<std::string> candidates(const std::string& src, size_t* left_out = nullptr) {
    auto lexed = syntax::lex(src);
    EXPECT_TRUE(lexed.ok()) << src;
    if (!lexed) return {};
    const auto& toks = lexed->toks;
    auto r = corpus::scan(toks);
    if (left_out) *left_out = r.left_out.size();
    std::vector<std::string> out;
    for (auto& c : r.candidates)
        out.push_back(std::string(c.kind == corpus::CandidateKind::Item ? "I: " : "E: ") +
                      syntax::to_text(toks.data() + c.begin, toks.data() + c.end));
    return out;
}

// Expected candidates written as Rust source, brought to the same display.
std::vector<std::string> V(std::initializer_list<std::string> want) {
    std::vector<std::string> out;
    for (const std::string& w : want) {
        auto lexed = syntax::lex(w.substr(3));
        EXPECT_TRUE(lexed.ok()) << w;
        out.push_back(w.substr(0, 3) + (lexed ? syntax::to_text(*lexed) : ""));
    }
    return out;
}

TEST(CorpusScan, ItemsExtendOverAttributesAndVisibilityToTheirEnd) {
    EXPECT_EQ(candidates("#[derive(Debug)]\n/// doc\npub(crate) struct A<T: Fn() -> u8> where T: Copy { t: T }\n"
                         "struct B(u8) where u8: Copy;\nenum E<const N: usize = { 3 }> { X = 1 }\n"
                         "#![allow(x)] pub union U { a: u8 }"),
              (V({"I: #[derive(Debug)]\n/// doc\npub(crate) struct A<T: Fn() -> u8> where T: Copy {t: T}",
                 "I: struct B(u8) where u8: Copy;", "I: enum E<const N: usize = {3}> {X = 1}",
                 "I: pub union U {a: u8}"})));
}

TEST(CorpusScan, ItemsOnlyAtItemPosition) {
    // `union` as a method or variable, items inside bodies and nested items.
    EXPECT_EQ(candidates("fn f() { a.union(b); let union = 1; union U { x: u8 } impl X { fn g() { struct S; } } }"),
              (V({"E: 1", "I: union U {x: u8}", "I: struct S;"})));
    EXPECT_EQ(candidates("f(struct); x struct Y;"), V({}));
}

TEST(CorpusScan, LetElseOnlyWhenTheElseIsTheStatements) {
    EXPECT_EQ(candidates("let Some(x) = f(y) else { return };"), V({"E: f(y)"}));
    EXPECT_EQ(candidates("let x = if a { b } else { c };"), V({"E: if a {b} else {c}"}));
    EXPECT_EQ(candidates("let x = if a { b } else if c { d } else { e };"),
              V({"E: if a {b} else if c {d} else {e}"}));
    EXPECT_EQ(candidates("let Ok(x) = y.z else { panic!() };"), V({"E: y.z"}));
}

TEST(CorpusScan, InitializerFoundPastGenericsArrowsAndRanges) {
    EXPECT_EQ(candidates("let x: Box<dyn Iterator<Item = u8>> = f(); let g: fn() -> u8 = h; let 1..=5 = n;"
                         "let (a, b): (u8, u8) = (1, 2); let f = |a, b| a + b;"),
              (V({"E: f()", "E: h", "E: n", "E: (1, 2)", "E: |a, b| a + b"})));
    EXPECT_EQ(candidates("pub const N: [u8; 2] = [1; 2]; static mut S: &'static str = \"a\"; const _: () = ();"),
              (V({"E: [1; 2]", "E: \"a\"", "E: ()"})));
}

TEST(CorpusScan, DeclarationsWithoutValueAreNotCandidates) {
    // Trait and extern declarations, const generics, `'static`, const fn,
    // lazy-static style `static ref`, let without value, if-let.
    EXPECT_EQ(candidates("trait T { const C: u8; } extern { static X: u8; } fn f<const N: usize>(x: &'static u8) {}"
                         "const fn g() {} static ref R: u8 = 1; let x; let y: u8; if let Some(z) = w {}"),
              V({}));
    EXPECT_EQ(candidates("struct S<const N: usize = 3>;"), V({"I: struct S<const N: usize = 3>;"}));
}

TEST(CorpusScan, NestedInitializersAreEachFound) {
    EXPECT_EQ(candidates("fn f() { let a = { let b = 1; b }; }"), (V({"E: {let b = 1; b}", "E: 1"})));
}

TEST(CorpusScan, MacroTemplatesAreLeftOut) {
    size_t left_out = 0;
    EXPECT_EQ(candidates("macro_rules! m { ($v:vis) => { $v struct S; let x = 1; } }", &left_out), V({}));
    EXPECT_EQ(left_out, 0u);
    EXPECT_EQ(candidates("quote! { struct S { f: #ty } let x = #y; enum E { #(#v),* } } f! { let a = $b; }", &left_out),
              V({}));
    EXPECT_EQ(left_out, 4u);
    EXPECT_EQ(candidates("bitflags! { pub struct Flags: u32 { const A = 1; } }", &left_out), V({}));
    EXPECT_EQ(left_out, 1u);
    // Plain Rust in a macro's input is checked.
    EXPECT_EQ(candidates("thread_local! { static K: u8 = 1; } parse_quote! { #[a] struct S; }"),
              (V({"E: 1", "I: #[a] struct S;"})));
}

}  // namespace

namespace {

// With distinct spans, as in the corpus (the item check finds the keyword
// by its span).
syntax::TokenStream lexed(const std::string& src) {
    syntax::SpanTable spans;
    auto r = syntax::lex(src, &spans);
    EXPECT_TRUE(r.ok()) << src;
    return r ? *r : syntax::TokenStream{};
}

TEST(CorpusRoundTrip, CompareSeesSpacingLengthsAndCount) {
    EXPECT_FALSE(corpus::compare(lexed("(a, [b]) + c"), lexed("(a, [b]) + c")));
    EXPECT_TRUE(corpus::compare(lexed("a += b"), lexed("a + = b")));   // spacing
    EXPECT_TRUE(corpus::compare(lexed("f(a, b)"), lexed("f(a, b,)")));  // group length
    EXPECT_TRUE(corpus::compare(lexed("f(a)"), lexed("f[a]")));         // delimiter
    EXPECT_TRUE(corpus::compare(lexed("a + b"), lexed("a + b c")));     // count
    // The last token's spacing depends on what followed it in the file.
    syntax::TokenStream range = lexed("x..;");
    range.toks.pop_back();
    EXPECT_FALSE(corpus::compare(range, lexed("x..")));
}

TEST(CorpusRoundTrip, ParsedNodesPrintBackToTheirTokens) {
    for (const char* item : {"#[a] pub struct S<'a, T: Fn() -> u8 + 'a, const N: usize = 3> where T: Copy { f: &'a T }",
                             "struct T<U>(U) where U: Copy;", "enum E<> { A = 1, B(u8) }"}) {
        auto f = corpus::check_item(lexed(item));
        EXPECT_FALSE(f) << item << ": " << f->message;
    }
    auto f = corpus::check_expr(lexed("if a { b } else { c.d(e)? }"));
    EXPECT_FALSE(f) << f->message;
    auto bad = corpus::check_expr(lexed("a +"));
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->message.find("expression"), std::string::npos);
}

}  // namespace
