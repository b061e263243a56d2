// The Output the generators write: pieces copied from another Output (whole,
// or a range of its trees), written in place by a Writer or rendered by a
// template say the same tokens as the same tokens written one by one.
#include <gtest/gtest.h>

#include <string>

#include "abi/records.h"
#include "base/std_view.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"

namespace {

using syntax::Output;
using syntax::Span;

// Kind, text, span, delimiters and, before punctuation, spacing.
std::string described(const syntax::TokenStream& ts) {
    std::string s;
    for (size_t i = 0; i < ts.size(); ++i) {
        const syntax::Token& t = ts.toks[i];
        s += std::to_string(static_cast<int>(t.kind)) + (t.is_group() ? std::to_string(static_cast<int>(t.delim)) + "/" + std::to_string(t.len) : std::string(t.text.view()));
        if (!t.span.is_call_site()) s += "@" + std::to_string(t.span.id);
        if (t.is_punct() && t.joint() && i + 1 < ts.size() && ts.toks[i + 1].is_punct()) s += "+";
        s += ' ';
    }
    return s;
}

std::string published(const Output& out) {
    syntax::Optional<syntax::TokenStream> ts = stepforge::published_tokens(out);
    return ts ? described(*ts) : "<refused>";
}

// `source` lexed, its identifiers starting with `u` given spans of their own.
syntax::TokenStream spanned(const char* source) {
    syntax::TokenStream ts = *syntax::lex(source);
    for (size_t i = 0; i < ts.size(); ++i)
        if (ts.toks[i].is_ident() && ts.toks[i].text[0] == 'u') ts.toks[i].span = Span{static_cast<uint32_t>(i + 1)};
    return ts;
}

TEST(Output, CopiedPiecesSayTheTokensTheyWereWrittenAs) {
    const syntax::TokenStream before = spanned("impl < 'ua , T > X ::"), list = spanned("ua , ( b , uc ) , d ::< e > , uf ,"),
                              after = spanned("{ fn g ( & self ) -> u8 { 1 } }");
    Output fragment;
    fragment.append(list);
    // Cuts between its trees: before `ua`, `,`, `(b, uc)`, `,`, within `::<`, at the end.
    const size_t trees_at[] = {0, 1, 2, 6, 9, 16};
    for (size_t cut : trees_at) {
        SCOPED_TRACE(cut);
        Output copied, written;
        for (Output* out : {&copied, &written}) out->append(before);
        copied.append(fragment, 0, cut);
        copied.append(fragment, cut, fragment.pieces().size());
        copied.append(after);
        written.append(list);
        written.append(after);
        EXPECT_EQ(published(copied), published(written));
    }
    Output whole;
    whole.append(before);
    whole.append(fragment);
    whole.append(after);
    syntax::TokenStream all = before;
    all.append(list);
    all.append(after);
    EXPECT_EQ(published(whole), described(all));
}

TEST(Output, WritersAndTemplatesWriteInPlace) {
    static const syntax::Template tpl("impl Foo { fn f(#args) -> Bar<#args> { let x = 1; x } }");
    const syntax::TokenStream args = spanned("ua , ( b , uc ) ,");
    Output fragment;
    fragment.append(args);
    const auto write = [&](Output& o) { o.append(args); };
    Output from_tokens, from_output, from_writer;
    tpl.render(from_tokens, {{"args", args}});
    tpl.render(from_output, {{"args", fragment}});
    tpl.render(from_writer, {{"args", syntax::Writer(write)}});
    EXPECT_EQ(published(from_output), published(from_tokens));
    EXPECT_EQ(published(from_writer), published(from_tokens));
    // The template's tokens as its token stream rendering has them.
    EXPECT_EQ(published(from_tokens), described(tpl.render({{"args", args}})));
}

// Call-site code is printed with a space only where the text would lex as
// other tokens without it; what the host lexes is what was written.
TEST(Output, CodeIsSpacedOnlyWhereItWouldLexOtherwise) {
    struct Case {
        const char* tokens;
        const char* text;
    } cases[] = {
        {"impl < T > Foo < T > { fn f ( & self ) -> u8 { 1 } }", "impl<T>Foo<T>{fn f(&self)->u8{1}}"},
        {"# [ doc = \"x\" ] # [ allow ( dead_code ) ]", "#[doc= \"x\"]#[allow(dead_code)]"},
        {"& 'a mut T", "& 'a mut T"},
        {"a = = b < < c ! = d", "a= =b< <c! =d"},
        {"x : : y :: z", "x: :y::z"},
        {"a . 0 . 1 . max ( 2 )", "a.0 .1 .max(2)"},
        {"1 u8 \"s\" x 'c' y", "1 u8 \"s\" x 'c' y"},
        {"r # x b 'c' # \"s\" # # k", "r #x b 'c' # \"s\" # #k"},
        {"f ( ) ( x , ) [ 1 ] , 'b' , \"s\" . len ( )", "f()(x,)[1], 'b', \"s\" .len()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        const syntax::TokenStream ts = *syntax::lex(c.tokens);
        syntax::Str printed;
        syntax::append_code(printed, ts.toks.data(), ts.toks.data() + ts.toks.size());
        EXPECT_EQ(syntax::std_view(printed), c.text);
        Output out;
        out.append(ts);
        EXPECT_EQ(out.text(), c.text);
        auto back = syntax::lex(out.text());
        ASSERT_TRUE(back);
        EXPECT_EQ(described(*back), described(ts));
        EXPECT_EQ(published(out), described(ts));
    }
}

}  // namespace
