// The C ABI's output records: every token is checked as it is published,
// wherever it lands (a text run, a single record, a repeated group), and an
// invalid one turns the whole answer into one internal error naming it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/publish.h"
#include "syntax/lexer.h"
#include "tests/support/decode_records.h"

namespace {

syntax::TokenStream lexed(const char* text) {
    auto ts = syntax::lex(text);
    EXPECT_TRUE(ts) << text;
    return ts ? *ts : syntax::TokenStream{};
}

// The published records' texts, one per record.
std::vector<std::string> texts(const SfOutput& out) {
    std::vector<std::string> v;
    for (size_t i = 0; i < out.count; ++i) v.emplace_back(out.tokens[i].text, out.tokens[i].text_len);
    return v;
}

// Whether some group crossed as a repeat of an earlier one.
bool has_repeat(const SfOutput& out) {
    for (size_t i = 0; i < out.count; ++i)
        if (out.tokens[i].kind == SF_REPEAT) return true;
    return false;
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
        {"as a single record", "impl Foo { fn a(self) -> u32 { let x = 1; x } }", "x", 1, false, ""},
        {"in a group that repeats", "f(a, b, c, d, e) ; f(a, b, c, d, e)", "c", 0, true, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        syntax::TokenStream ts = lexed(c.source);
        bool changed = false;
        for (syntax::Token& t : ts.toks)
            if (t.is_ident(c.user)) t.span = syntax::Span{2};
        for (syntax::Token& t : ts.toks) {
            if (!t.is_ident(c.bad) || (changed && !c.second_too)) continue;
            t.text = "not one";
            if (c.user_span) t.span = syntax::Span{c.user_span};
            changed = true;
        }
        ASSERT_TRUE(changed);
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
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
    const SfToken input[] = {{SF_IDENT, 0, 1, 0, text, sizeof text - 1}};
    for (uint32_t span : {1u, 0u}) {
        syntax::TokenStream ts;
        ts.ident(text, syntax::Span{span});
        SfOutput out = stepforge::publish_output(ts, input, 1);
        ASSERT_GT(out.count, 0u);
        if (span) {
            EXPECT_EQ(out.tokens[0].flag, 1) << "a copy";
            EXPECT_EQ(texts(out)[0], text);
        } else {
            EXPECT_EQ(texts(out)[0], "compile_error");
        }
        stepforge_free(out);
    }
}

TEST(Publish, AValidStreamCrossesAsItIs) {
    syntax::TokenStream ts = lexed("impl Foo { fn a(self) -> u32 { let x = 1; x } } f(a, b, c, d) ; f(a, b, c, d)");
    for (syntax::Token& t : ts.toks)
        if (t.is_ident("a")) t.span = syntax::Span{2};
    SfOutput out = stepforge::publish_output(ts, nullptr, 0);
    ASSERT_GT(out.count, 0u);
    EXPECT_NE(texts(out)[0], "compile_error");
    EXPECT_TRUE(has_repeat(out));  // the second `(a, b, c, d)`
    stepforge_free(out);
}

// A Text token stands for the tokens it prints (never fewer than the
// shortest text run): a run that holds one, even inside a group, crosses as
// text however few tokens it has.
TEST(Publish, ATextTokenCrossesInsideATextRun) {
    struct Case {
        bool in_group;
        std::vector<std::string> records;  // kind and text, after the user's `a`
    } cases[] = {
        {false, {"4:, b , c , d , e ,"}},
        {true, {"4:, (b , c , d , e ,)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in_group);
        syntax::TokenStream ts;
        size_t g = ts.open_group(syntax::Delimiter::Parenthesis);
        ts.ident("a", syntax::Span{1});
        ts.punct(',');
        size_t inner = c.in_group ? ts.open_group(syntax::Delimiter::Parenthesis) : 0;
        ts.text("b , c , d , e ,", 8);
        if (c.in_group) ts.close_group(inner);
        ts.close_group(g);
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
        std::vector<std::string> got;
        for (size_t i = 2; i < out.count; ++i)
            got.push_back(std::to_string(out.tokens[i].kind) + ":" + std::string(out.tokens[i].text, out.tokens[i].text_len));
        EXPECT_EQ(got, c.records);
        EXPECT_EQ(syntax::to_text(syntax::spell_out_texts(ts)), syntax::to_text(ts));
        stepforge_free(out);
    }
}

// Groups are compared token by token before one crosses as a repeat of
// another: long texts that differ only in the middle hash alike.
TEST(Publish, OnlyAnEqualGroupCrossesAsARepeat) {
    struct Case {
        const char* source;
        bool repeat;
    } cases[] = {
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_12_chars_X, c, d)", true},
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_12_chars_Y, c, d)", false},
        {"f(a, a_long_name_12_chars_X, c, d) ; f(a, a_long_name_13_chars_X, c, d)", false},
        {"f(a, b, c, d) ; f(a, b, c, e)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        syntax::TokenStream ts = lexed(c.source);
        for (syntax::Token& t : ts.toks)
            if (t.is_ident("a")) t.span = syntax::Span{2};
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
        EXPECT_EQ(has_repeat(out), c.repeat);
        stepforge_free(out);
    }
}

// Lists of user-span names that differ in one place each (a wide struct's
// setters each list all the other fields) share their equal blocks as
// runs; the records still decode to every token with its own span. A block
// whose names differ only in a span is a block of its own.
TEST(Publish, RepeatedRunsOfNamesCrossOnceAndDecodeToTheStream) {
    constexpr uint32_t kNames = 24;  // three blocks of names and commas
    constexpr uint32_t kNone = kNames;
    // `( a0 , a1 , ... , n )` with `_` in place of name `hole`, and the
    // list's number last, so that no two lists are equal groups; one name
    // may carry another span.
    auto list = [&](syntax::TokenStream& ts, size_t n, uint32_t hole, uint32_t respanned) {
        size_t g = ts.open_group(syntax::Delimiter::Parenthesis);
        for (uint32_t k = 0; k < kNames; ++k) {
            if (k == hole)
                ts.ident("_");
            else
                ts.ident("a" + std::to_string(k), syntax::Span{k == respanned ? kNames + 1 : k + 1});
            ts.punct(',');
        }
        ts.literal(std::to_string(n));
        ts.close_group(g);
        ts.punct(';');
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> holes;
        uint32_t respanned;  // in the last list only
        int repeats;         // of runs
    } cases[] = {
        {"one list", {kNone}, kNone, 0},
        {"equal names", {kNone, kNone}, kNone, 3},
        {"one span apart", {kNone, kNone}, 3, 2},
        {"a hole in each block", {0, 10, 20, kNone}, kNone, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        syntax::TokenStream ts;
        for (size_t n = 0; n < c.holes.size(); ++n) list(ts, n, c.holes[n], n + 1 == c.holes.size() ? c.respanned : kNone);
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
        int repeats = 0;
        for (size_t i = 0; i < out.count; ++i) repeats += out.tokens[i].kind == SF_REPEAT && out.tokens[i].flag == 1;
        EXPECT_EQ(repeats, c.repeats);
        std::optional<syntax::TokenStream> back = stepforge::testing::decode_records(out);
        stepforge_free(out);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->size(), ts.size());
        for (size_t i = 0; i < ts.size(); ++i) {
            const syntax::Token &a = ts.toks[i], &b = back->toks[i];
            EXPECT_TRUE(a.kind == b.kind && a.text == b.text && a.span.id == b.span.id && a.len == b.len) << i;
        }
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
        syntax::TokenStream ts;
        ts.ident("x");
        ts.literal(c.text);
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
        std::vector<std::string> v = texts(out);
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v[0] != "compile_error", c.valid);
        stepforge_free(out);
    }
}

// The derive's streams keep their groups well formed, but the publisher
// must not rely on it: a group whose length reaches past its enclosing
// group or past the stream is cut there, and the records stay consistent.
TEST(Publish, AGroupLongerThanItsRoomIsCutThere) {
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
        // `[ ( a b ) { c } d ]` then `e` at the top level.
        syntax::TokenStream ts = lexed("[ x ( a b ) { c } d ] e");
        for (syntax::Token& t : ts.toks)
            if (t.is_ident("c") || t.is_ident("a")) t.span = syntax::Span{1};
        ASSERT_TRUE(ts.toks[c.group].is_group());
        ts.toks[c.group].len = c.len;
        SfOutput out = stepforge::publish_output(ts, nullptr, 0);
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
        stepforge_free(out);
    }
}

}  // namespace
