// The C ABI's output records: what an Output publishes as, that the records
// decode to exactly the tokens written, and that every token is checked as
// it is published, wherever it lands (a text run, a single record, a
// repeated group): an invalid one turns the whole answer into one internal
// error naming it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/publish.h"
#include "abi/records.h"
#include "syntax/lexer.h"

namespace {

using syntax::Output;
using syntax::Span;
using syntax::Spacing;

syntax::TokenStream lexed(const char* text) {
    auto ts = syntax::lex(text);
    EXPECT_TRUE(ts) << text;
    return ts ? *ts : syntax::TokenStream{};
}

Output output_of(const syntax::TokenStream& ts) {
    Output out;
    out.append(ts);
    return out;
}

// `source` lexed, with the identifiers named in `user` given a span of the
// user's.
syntax::TokenStream with_user_spans(const char* source, std::vector<std::string> user) {
    syntax::TokenStream ts = lexed(source);
    for (syntax::Token& t : ts.toks)
        for (const std::string& u : user)
            if (t.is_ident(u)) t.span = Span{2};
    return ts;
}

// The published records' texts, one per record.
std::vector<std::string> texts(const SfOutput& out) {
    std::vector<std::string> v;
    for (size_t i = 0; i < out.count; ++i) v.emplace_back(out.tokens[i].text, out.tokens[i].text_len);
    return v;
}

// The records as `kind:text` (`3(` for a group, `5` for a repeat), for
// comparing layouts.
std::vector<std::string> layout(const SfOutput& out) {
    std::vector<std::string> v;
    for (size_t i = 0; i < out.count; ++i) {
        const SfToken& r = out.tokens[i];
        v.push_back(std::to_string(r.kind) + (r.kind == SF_GROUP ? "(" : r.kind == SF_REPEAT ? "" : ":") +
                    std::string(r.text ? r.text : "", r.text_len));
    }
    return v;
}

bool has_repeat(const SfOutput& out) {
    for (size_t i = 0; i < out.count; ++i)
        if (out.tokens[i].kind == SF_REPEAT) return true;
    return false;
}

// Kind, text, span, spacing (where the next token is punctuation: rustc's
// lexer makes every mark before anything else alone) and delimiters.
void expect_same_tokens(const syntax::TokenStream& got, const syntax::TokenStream& want) {
    ASSERT_EQ(got.size(), want.size()) << syntax::to_text(got);
    for (size_t i = 0; i < want.size(); ++i) {
        const syntax::Token &a = got.toks[i], &b = want.toks[i];
        EXPECT_TRUE(a.kind == b.kind && a.text == b.text && a.span == b.span && a.len == b.len &&
                    (!b.is_group() || a.delim == b.delim))
            << "token " << i << " of " << syntax::to_text(want);
        if (b.is_punct() && i + 1 < want.size() && want.toks[i + 1].is_punct()) {
            EXPECT_EQ(a.spacing, b.spacing) << i;
        }
    }
}

// Long and short runs of call-site code, tokens with user spans between
// them, groups of both kinds, joint marks before a user's token, invisible
// groups and repeats: the records always decode to the tokens written.
TEST(Publish, RecordsDecodeToTheTokensWritten) {
    struct Case {
        const char* source;
        std::vector<std::string> user;
    } cases[] = {
        {"impl Foo { fn a(self) -> u32 { let x = 1; x } }", {}},
        {"impl Foo { fn a(self) -> u32 { let x = 1; x } }", {"x"}},
        {"a , b , c , d", {"a", "c"}},
        {"f(a, b, c, d, e) ; f(a, b, c, d, e) ; g((a,), (a,))", {"a"}},
        {"impl<'a, T: Clone + Default + Send + Sync> Foo<'a, T> for Bar { }", {"a", "T"}},
        {"x :: y -> & 'a ( u8 , [ u8 ; 4 ] , { v } )", {"a", "v"}},
        {"<& 'a u8 as Trait<&&a>>::f(&mut x)", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        syntax::TokenStream ts = with_user_spans(c.source, c.user);
        syntax::Optional<syntax::TokenStream> back = stepforge::published_tokens(output_of(ts));
        ASSERT_TRUE(back);
        expect_same_tokens(*back, ts);
    }
    // A call-site group in invisible delimiters, which text cannot say.
    syntax::TokenStream ts = lexed("let v = 1 + 2 + 3 + 4 + 5 ;");
    syntax::TokenStream fragment;
    size_t g = fragment.open_group(syntax::Delimiter::None);
    fragment.append(ts);
    fragment.close_group(g);
    syntax::Optional<syntax::TokenStream> back = stepforge::published_tokens(output_of(fragment));
    ASSERT_TRUE(back);
    expect_same_tokens(*back, fragment);
}

// Code printed ahead of time crosses inside a text run however it was
// written; short code handed over without its tokens is lexed again, and
// the joint marks that end a run cross on their own, keeping their spacing.
TEST(Publish, CodeCrossesAsTextWhenLongAndTokenByTokenWhenShort) {
    const syntax::TokenStream long_code = lexed("b , c , d , e ,");
    struct Case {
        const char* what;
        const char* code;  // written as bare code after the user's `a`
        uint32_t count;
        uint8_t joint_tail;
        syntax::Edge edge;
        std::vector<std::string> records;  // after the user's `a`
    } cases[] = {
        {"long", "b , c , d , e ,", 8, 0, syntax::Edge::Mark, {"4:b , c , d , e ,", "0:z"}},
        {"short", "b , c", 3, 0, syntax::Edge::Word, {"0:b", "1:,", "0:c", "0:z"}},
        {"long, ending joint", "b , c , d , e , ::", 10, 2, syntax::Edge::Glued, {"4:b , c , d , e , ", "1::", "1::", "0:z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Output out;
        out.ident("a", Span{1});
        out.code(syntax::Code{c.code, c.count, c.joint_tail, c.edge, nullptr});
        out.ident("z", Span{1});
        SfOutput published = stepforge::publish_output(out, nullptr, 0);
        std::vector<std::string> got = layout(published);
        ASSERT_FALSE(got.empty());
        got.erase(got.begin());
        EXPECT_EQ(got, c.records);
        for (size_t i = 0; i < published.count; ++i)
            if (published.tokens[i].kind == SF_PUNCT) {
                EXPECT_EQ(published.tokens[i].flag, c.joint_tail ? 1 : 0) << i;
            }
        stepforge_free(published);
    }
}

TEST(Publish, AnInvalidTokenAnywhereBecomesOneInternalError) {
    struct Case {
        const char* what;
        const char* source;
        const char* bad;       // the ident whose text is made invalid
        uint32_t user_span;    // nonzero: that token gets a span of the user's
        bool second_too;       // also the second occurrence (a repeated group)
        const char* user;      // idents with a span of the user's, which keep
                               // their groups out of text runs (so `f(...)`
                               // crosses once and then as a repeat)
    } cases[] = {
        {"inside a text run", "impl Foo { fn a(self) -> u32 { let x = 1; x } }", "x", 0, false, ""},
        {"in a short run", "f(a, x)", "x", 0, false, "a"},
        {"as a single record", "impl Foo { fn a(self) -> u32 { let x = 1; x } }", "x", 1, false, ""},
        {"in a group that repeats", "f(a, b, c, d, e) ; f(a, b, c, d, e)", "c", 0, true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        syntax::TokenStream ts = with_user_spans(c.source, {c.user});
        bool changed = false;
        for (syntax::Token& t : ts.toks) {
            if (!t.is_ident(c.bad) || (changed && !c.second_too)) continue;
            t.text = "not one";
            if (c.user_span) t.span = Span{c.user_span};
            changed = true;
        }
        ASSERT_TRUE(changed);
        SfOutput out = stepforge::publish_output(output_of(ts), nullptr, 0);
        std::vector<std::string> v = texts(out);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], "compile_error");
        EXPECT_EQ(v[3], "\"internal error in Stepforge: the expansion holds an invalid token `not one`\"");
        stepforge_free(out);
    }
}

// An exact copy of an input token is rustc's own: it crosses without the
// check, so an identifier of a Unicode version newer than the core's tables
// still does. The same text written by the derive is checked.
TEST(Publish, AnInputCopyCrossesUnchecked) {
    const char text[] = "a\u0378";  // unassigned in the core's tables
    const SfToken input[] = {{SF_IDENT, 0, 1, 0, 0, text, sizeof text - 1}};
    for (uint32_t span : {1u, 0u}) {
        Output out;
        out.ident(text, Span{span});
        SfOutput published = stepforge::publish_output(out, input, 1);
        ASSERT_GT(published.count, 0u);
        if (span) {
            EXPECT_EQ(published.tokens[0].flag, 1) << "a copy";
            EXPECT_EQ(texts(published)[0], text);
        } else {
            EXPECT_EQ(texts(published)[0], "compile_error");
        }
        stepforge_free(published);
    }
}

// Groups are compared piece by piece before one crosses as a repeat of
// another: texts that differ only in the middle hash alike.
TEST(Publish, OnlyAnEqualGroupCrossesAsARepeat) {
    struct Case {
        const char* source;
        bool repeat;
    } cases[] = {
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_12_chars_X, c, d)", true},
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_12_chars_Y, c, d)", false},
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_13_chars_X, c, d)", false},
        {"f(a, b, c, d) ; f(a, b, c, e)", false},
        {"f(a, (b)) ; f(a, [b])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        SfOutput out = stepforge::publish_output(output_of(with_user_spans(c.source, {"a"})), nullptr, 0);
        EXPECT_EQ(has_repeat(out), c.repeat);
        stepforge_free(out);
    }
}

// Literals are checked with the lexer's rules, most of them on a quick path
// for plain numbers and strings: both must agree with the lexer.
TEST(Publish, ALiteralCrossesOnlyIfItLexesAsOne) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"0", true}, {"007", true}, {"1.5e3f64", true}, {"b'x'", true}, {"r#\"raw\"#", true},
        {"\"\"", true}, {"\"a\\n\\t\\\\ \\0 \\' \\\" b\"", true}, {"\"tab\there\nline\"", true},
        {"\"\\u{1F600}\"", true}, {"\"caf\xc3\xa9\"", true},
        {"\"", false}, {"\"open", false}, {"\"ends in an escape\\\"", false}, {"\"bad \\q escape\"", false},
        {"\"bare \r return\"", false}, {"\"two\" \"literals\"", false}, {"12 34", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Output out;
        out.ident("x");
        out.literal(c.text);
        SfOutput published = stepforge::publish_output(out, nullptr, 0);
        std::vector<std::string> v = texts(published);
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v[0] != "compile_error", c.valid);
        stepforge_free(published);
    }
}

// The derive's streams keep their groups well formed, but the Output must
// not rely on it: a group whose length reaches past its enclosing group or
// past the stream ends within them, and the records stay consistent.
TEST(Publish, AGroupLongerThanItsRoomEndsWithinIt) {
    struct Case {
        const char* what;
        size_t group;  // the index of the group header to lengthen
        uint32_t len;
    } cases[] = {
        {"past the stream", 0, 1000},
        {"past its enclosing group", 2, 6},
        {"a user-span group past the stream", 5, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `[ x ( a b ) { c } d ]` then `e` at the top level.
        syntax::TokenStream ts = with_user_spans("[ x ( a b ) { c } d ] e", {"a", "c"});
        ASSERT_TRUE(ts.toks[c.group].is_group());
        ts.toks[c.group].len = c.len;
        SfOutput out = stepforge::publish_output(output_of(ts), nullptr, 0);
        ASSERT_GT(out.count, 0u);
        // Every group record's inner records end within its parent's.
        std::vector<size_t> ends{out.count};
        for (size_t i = 0; i < out.count; ++i) {
            while (i >= ends.back()) ends.pop_back();
            if (out.tokens[i].kind != SF_GROUP) continue;
            size_t end = i + 1 + out.tokens[i].len;
            EXPECT_LE(end, ends.back()) << "record " << i;
            ends.push_back(end);
        }
        EXPECT_TRUE(stepforge::decode_records(out));
        stepforge_free(out);
    }
}

}  // namespace
