// The CLI's pieces on their own: which tokens reach the derive, what the
// formatter prints, and how errors point into the source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/diagnostic.h"
#include "base/std_view.h"
#include "cli/format.h"
#include "cli/locate.h"
#include "syntax/lexer.h"

namespace stepforge::cli {
namespace {

using syntax::Spacing;
using syntax::TokenStream;

TokenStream lexed(const std::string& src) {
    auto ts = syntax::lex(src);
    EXPECT_TRUE(ts.ok()) << src;
    return ts ? std::move(ts).value() : TokenStream{};
}

// Tokens one per word (`::` is two), so spacing never matters in comparisons.
std::string words(const TokenStream& ts) {
    static const char* const open[] = {"(", "{", "[", "<"};
    static const char* const close[] = {")", "}", "]", ">"};
    std::string out;
    std::vector<std::pair<size_t, int>> ends;
    for (size_t i = 0; i <= ts.toks.size(); ++i) {
        while (!ends.empty() && ends.back().first == i) {
            out += std::string(" ") + close[ends.back().second];
            ends.pop_back();
        }
        if (i == ts.toks.size()) break;
        const auto& t = ts.toks[i];
        if (!out.empty()) out += ' ';
        out += t.is_group() ? open[static_cast<int>(t.delim)] : syntax::std_view(t.text);
        if (t.is_group()) ends.push_back({i + 1 + t.len, static_cast<int>(t.delim)});
    }
    return out;
}

TEST(Locate, InputIsTheItemAsRustcHandsItToTheDerive) {
    struct Case {
        const char* src;
        std::vector<std::string> found;  // "keyword name: input tokens"
    };
    const Case cases[] = {
        // Attributes before and after the derive stay; doc comments arrive as #[doc].
        {"/// Doc\n#[allow(x)] #[derive(Stepforge)] #[builder(a)] pub struct A { x: i32 }",
         {"struct A: # [ doc = \" Doc\" ] # [ allow ( x ) ] # [ builder ( a ) ] pub struct A { x : i32 }"}},
        // Derives up to the one naming Stepforge go; later ones stay.
        {"#[derive(Debug)] #[derive(Clone, Stepforge)] #[derive(Hash)] struct B;",
         {"struct B: # [ derive ( Hash ) ] struct B ;"}},
        // Every spelling of the path, anywhere in the list.
        {"#[derive(Debug, stepforge::Stepforge)] struct C {}"
         "#[derive(::stepforge::Stepforge, Clone)] enum D {}"
         "#[derive(Stepforge)] union E { a: u8 }",
         {"struct C: struct C { }", "enum D: enum D { }", "union E: union E { a : u8 }"}},
        // Only whole paths name it.
        {"#[derive(StepforgeX, other::Stepforge, Stepforge::x, stepforge)] struct F {}", {}},
        // Nested in modules, functions, and blocks of other items; source order.
        {"#[derive(Stepforge)] struct G {} mod m { mod n { #[derive(Stepforge)] pub(in crate::m) struct H {} } }"
         "fn f() { #[derive(Stepforge)] struct I {} }",
         {"struct G: struct G { }", "struct H: pub ( in crate : : m ) struct H { }", "struct I: struct I { }"}},
        // The item ends at its body or its `;`, not at braces or `;` inside
        // generics, where clauses or tuple fields.
        {"#[derive(Stepforge)] struct J<const N: usize = { 3 }, F: Fn() -> u8> where [(); { N }]: Sized { a: F } fn g() {}"
         "#[derive(Stepforge)] struct K(pub [u8; 2]) where u8: Copy; const X: u8 = 0;",
         {"struct J: struct J < const N : usize = { 3 } , F : Fn ( ) - > u8 > where [ ( ) ; { N } ] : Sized { a : F }",
          "struct K: struct K ( pub [ u8 ; 2 ] ) where u8 : Copy ;"}},
        // Not items the derive applies to, and `union` as a plain name.
        {"#[derive(Stepforge)] fn h() {} #[derive(Stepforge)] type T = u8; #[derive(Stepforge)] union; #![derive(Stepforge)]",
         {}},
        // Macro input is not items yet; nor is a template's `struct $name`.
        {"macro_rules! m { () => { #[derive(Stepforge)] struct M {} }; ($n:ident) => { #[derive(Stepforge)] struct $n {} } }"
         "m! { #[derive(Stepforge)] struct N {} } m!(#[derive(Stepforge)] struct O {});"
         "#[derive(Stepforge)] struct P { a: [u8; m!(1)] }",
         {"struct P: struct P { a : [ u8 ; m ! ( 1 ) ] }"}},
        // A derive on a statement-level item between others; raw names kept.
        {"fn main() { let x = 1; #[derive(Stepforge)] struct r#L { r#type: u8 } x; }",
         {"struct r#L: struct r#L { r#type : u8 }"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& item : find_derived_items(lexed(c.src)))
            got.push_back(item.keyword + " " + item.name + ": " + words(item.input));
        EXPECT_EQ(got, c.found) << c.src;
    }
}

// The formatter's output must lex back to the same tokens, with every
// glued operator still glued and no separate punctuation glued together.
void expect_same_tokens(const TokenStream& ts, const std::string& what) {
    std::string text = format_tokens(ts);
    auto again = syntax::lex(text);
    ASSERT_TRUE(again.ok()) << what << "\n" << text;
    EXPECT_EQ(words(*again), words(ts)) << what << "\n" << text;
    ASSERT_EQ(again->toks.size(), ts.toks.size());
    for (size_t i = 0; i + 1 < ts.toks.size(); ++i) {
        const auto& a = ts.toks[i];
        const auto& b = again->toks[i];
        if (a.is_punct() && ts.toks[i + 1].is_punct() && a.joint() != b.joint() && !ts.toks[i + 1].is_punct(',') &&
            !ts.toks[i + 1].is_punct(';') && !a.is_punct('>') && !a.is_punct('<') && !a.is_punct('&') &&
            !a.is_punct(',') && !a.is_punct('#'))
            ADD_FAILURE() << what << ": jointness of token " << i << " `" << a.text.view() << "` changed\n" << text;
    }
}

TEST(Format, NeverJoinsSeparateTokens) {
    // Separate punctuation whose characters would form an operator or a
    // comment, and literals and identifiers that would merge.
    const char* const alone[] = {"- -", "- >", "< -", ": :", ". .", "= =", "& &", "| |", "/ /", "/ *",
                                 "< <", "> >", "> =", "! =", ". . .", "# !"};
    for (const char* puncts : alone) {
        TokenStream ts;
        ts.ident("a");
        for (const char* c = puncts; *c; ++c)
            if (*c != ' ') ts.punct(*c, Spacing::Alone);
        ts.ident("b");
        expect_same_tokens(ts, puncts);
    }
    TokenStream merging;
    merging.ident("r");
    merging.punct('#');
    merging.literal("\"x\"");
    merging.ident("b");
    merging.literal("'c'");
    merging.literal("1");
    merging.ident("u8");
    merging.literal("1");
    merging.punct('.');
    merging.literal("0");
    merging.literal("2");
    merging.punct('.');
    merging.ident("max");
    expect_same_tokens(merging, "literals");
}

TEST(Format, SourceRoundTrips) {
    const char* const sources[] = {
        "fn f<'a, T: Fn(&'a u8) -> Vec<Vec<u8>>>(x: &'a T) -> <T as Tr>::Out where T: 'a { x::<u8>()?.0.1 }",
        ("fn g() { let a = - -1; let b = !*&x; let c = &&x; let d = x..=y; let e = 1..2; let f = |a, b| a <= -b;"
         " let g = a << 2 >> 1 != 3; if a < b && c > d { } else { } match x { 1 | 2 => {}, _ => (), } }"),
        "use a::{b, c::*}; macro_rules! m { ($($x:expr),* $(,)?) => { $($x)+* }; } #![allow(x)] #[cfg(x)] mod m;",
        "const X: [u8; 3] = [1, 2, 3]; static Y: &str = r#\"raw\"#; type Z = dyn Fn() -> ! + Send;",
    };
    for (const char* src : sources) expect_same_tokens(lexed(src), src);
}

TEST(Format, Layout) {
    EXPECT_EQ(format_tokens(lexed("#[derive(Debug)] pub struct S<T, U> where T: Clone { a: T, b: Vec<U>, }"
                                  "impl<T> S<T, ()> { fn f(&self) -> u8 { let x = 1; if x > 0 { 1 } else { 2 } } }"
                                  "use a::{b, c}; struct E {}")),
              "#[derive(Debug)]\n"
              "pub struct S<T, U> where T: Clone {\n"
              "    a: T,\n"
              "    b: Vec<U>,\n"
              "}\n"
              "impl<T> S<T, ()> {\n"
              "    fn f(&self) -> u8 {\n"
              "        let x = 1;\n"
              "        if x > 0 {\n"
              "            1\n"
              "        } else {\n"
              "            2\n"
              "        }\n"
              "    }\n"
              "}\n"
              "use a::{b, c};\n"
              "struct E {}\n");
}

std::string rendered(const std::string& text, const std::string& start_word, const std::string& end_word) {
    SourceFile src{"f.rs", text, {}};
    auto ts = syntax::lex(src.text, &src.spans);
    EXPECT_TRUE(ts.ok());
    syntax::ErrorMessage m{"bad", {}, {}};
    for (const auto& t : ts->toks) {
        if (t.text == start_word && m.start.is_call_site()) m.start = t.span;
        if (t.text == end_word) m.end = t.span;
    }
    return render(src, m);
}

TEST(Diagnostic, PointsAtCharactersOfTheStartLine) {
    // Columns count characters, tabs stay tabs under the source line, a
    // span running on to later lines is clipped, CR is not shown.
    EXPECT_EQ(rendered("const É: u8 = 1;\n/* é */ struct Ünïcode;", "Ünïcode", "Ünïcode"),
              "error: bad\n --> f.rs:2:16\n  |\n2 | /* é */ struct Ünïcode;\n  |                ^^^^^^^\n\n");
    EXPECT_EQ(rendered("\tfn a() {\r\n    b\r\n}\r\n", "a", "b"),
              "error: bad\n --> f.rs:1:5\n  |\n1 | \tfn a() {\n  | \t   ^^^^^\n\n");
    std::string ten_lines(9, '\n');
    EXPECT_EQ(rendered(ten_lines + "x", "x", "x"),
              "error: bad\n  --> f.rs:10:1\n   |\n10 | x\n   | ^\n\n");
    // Without a span, the message alone.
    EXPECT_EQ(rendered("x", "nothing", "nothing"), "error: bad\n\n");
}

TEST(Diagnostic, CompileErrorsAreTakenOutOfTheExpansion) {
    TokenStream ts = lexed(
        "struct A; compile_error! { \"first \\\"one\\\"\" } compile_error!(\"second\"); "
        "compile_error! { concat!(\"not\", \"mine\") } fn f() { compile_error! { \"nested\" } }");
    auto errors = take_compile_errors(ts);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "first \"one\"");
    EXPECT_EQ(errors[1].message, "second");
    EXPECT_EQ(words(ts), words(lexed("struct A; compile_error! { concat!(\"not\", \"mine\") } "
                                     "fn f() { compile_error! { \"nested\" } }")));
}

}  // namespace
}  // namespace stepforge::cli
