/*
 * Checks how literals and identifiers are read from their source text: the kind of a literal, the
 * value of a string literal, and whether a text is a valid identifier. Each test runs a table of
 * inputs through one function and prints the text of a failing row. Decoding gives an empty result
 * unless the whole text is one well-formed plain or raw string literal. The tests for quoting and
 * doc comments decode what they get with that same function, so when it breaks they fail too.
 */
#include <gtest/gtest.h>

#include "base/optional.h"
#include <string>

#include "syntax/lexer.h"
#include "syntax/token.h"

using namespace syntax;

namespace {

// The prefix decides before the suffix does: `0x1f32` and `0xE5` are integers because f and E are
// hex digits there, while `1f32` is a float by its suffix. An unknown suffix as in `1xyz` leaves
// an integer. A lone `-`, or a prefix letter with no quote after it, is no literal at all.
TEST(Literal, KindFollowsTheForm) {
    const std::pair<const char*, LitKind> cases[] = {
        {"1", LitKind::Int},          {"1u8", LitKind::Int},         {"0x1f32", LitKind::Int},
        {"0b1", LitKind::Int},        {"0xE5", LitKind::Int},        {"1xyz", LitKind::Int},
        {"-1", LitKind::Int},         {"1.0", LitKind::Float},       {"1e5", LitKind::Float},
        {"2.", LitKind::Float},       {"1f32", LitKind::Float},      {"1_f64", LitKind::Float},
        {"-1.5", LitKind::Float},     {"'a'", LitKind::Char},        {"'\\''", LitKind::Char},
        {"b'a'", LitKind::Byte},      {"\"s\"", LitKind::Str},       {"r\"s\"", LitKind::Str},
        {"r#\"s\"#", LitKind::Str},   {"\"s\"suf", LitKind::Str},    {"b\"s\"", LitKind::ByteStr},
        {"br\"s\"", LitKind::ByteStr}, {"br#\"s\"#", LitKind::ByteStr}, {"c\"s\"", LitKind::CStr},
        {"cr#\"s\"#", LitKind::CStr}, {"true", LitKind::Bool},       {"false", LitKind::Bool},
        {"", LitKind::Other},         {"abc", LitKind::Other},       {"r#abc", LitKind::Other},
        {"bx", LitKind::Other},       {"-", LitKind::Other},         {"r", LitKind::Other},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(literal_kind(text), kind) << text;
}

// A backslash before a line break drops the break and all whitespace after it, further line breaks
// included, while a bare CRLF inside the string reads as one LF. In the last row the closing quote
// needs two hashes, so `"#` belongs to the value and the `x` after `"##` is a suffix.
TEST(Literal, StringValues) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("abc")", "abc"},
        {R"("")", ""},
        {R"("a\"b\\c\'d")", "a\"b\\c'd"},
        {R"("\n\r\t")", "\n\r\t"},
        {R"("\u{41}\u{e9}\u{1F600}\u{1_F6_00}\u{10FFFF}")", "A\u00e9\U0001F600\U0001F600\U0010FFFF"},
        {"\"a\\\n   \t b\"", "ab"},
        {"\"a\\\n\n  \r\n b\"", "ab"},
        {"\"a\\\r\n  b\"", "ab"},
        {"\"a\r\nb\"", "a\nb"},
        {"\"tab\there é😀\"", "tab\there é😀"},
        {R"("a"suffix)", "a"},
        {R"(r"a\n")", "a\\n"},
        {R"(r"")", ""},
        {R"(r#"a"b"#)", "a\"b"},
        {R"(r##"a"#"##x)", "a\"#"},
    };
    for (const auto& [text, value] : cases) {
        auto v = string_literal_value(text);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(*v, value) << text;
    }
    // NULs, which the table's C strings cannot hold.
    EXPECT_EQ(string_literal_value(R"("\0")"), std::string(1, '\0'));
    // The length 3 keeps the trailing NUL in the expected value. `\x7F` is the highest `\x` escape
    // a string may hold; `\x80` is among the rejected ones below.
    EXPECT_EQ(string_literal_value(R"("\x41\x7F\x00")"), std::string("A\x7f\0", 3));
}

// Quoting copies the runs between escapes whole: escapes at either end,
// side by side, or none at all must all read back as the value.
TEST(Literal, QuotedStringsReadBackAsTheirValue) {
    // These are std::string values because one holds a NUL: its length 6 counts `nul`, the NUL and
    // `in`.
    const std::string cases[] = {
        "", "plain", "\"", "\\", "\"start", "end\\", "a\"\"b", "\n\r\t",
        std::string("nul\0in", 6), "\x01\x1f\x7f", "é😀 and \"quotes\"", "tab\tthen text\n",
    };
    for (const std::string& value : cases) {
        Str quoted = quote_string(value);
        auto back = string_literal_value(quoted.view());
        ASSERT_TRUE(back) << quoted.view();
        EXPECT_EQ(*back, value) << quoted.view();
    }
    // The input is split in two because C++ would read `\x01b` as one hex escape, b being a hex
    // digit. The quoted form needs no split, since its `\x` takes exactly two digits.
    EXPECT_EQ(quote_string("a\x01" "b\"").view(), R"("a\x01b\"")");
}

TEST(Literal, StringValueRejectsOtherAndInvalidLiterals) {
    const char* const cases[] = {
        R"(b"a")", R"(br"a")", R"(c"a")", "'a'", "1", "abc", "",
        R"("abc)", R"("a\")", R"("a"b")", R"("a"_)", R"("a"1)", R"("a" )",
        R"("\x80")", R"("\xG0")", R"("\x4")", R"("\q")", R"("\u41")", R"("\u{}")",
        R"("\u{D800}")", R"("\u{110000}")", R"("\u{1234567}")", R"("\u{_1}")", R"("\u{41")",
        "\"a\rb\"", "r\"a\rb\"", R"(r#"a")", R"(r#"a"##)", R"(r#a"#)", "\"\xff\"", "r\"\xc3\"",
    };
    for (const char* text : cases) EXPECT_FALSE(string_literal_value(text)) << text;
}

// The doc attribute's literal holds the comment text, whatever it contains.
TEST(Literal, DocCommentLiteralsCarryTheCommentText) {
    const std::pair<const char*, const char*> cases[] = {
        {"/// it's \"q\" \\ \t\x7f\u200b\u0301é\n", " it's \"q\" \\ \t\x7f\u200b\u0301é"},
        {"/** a\n * b */", " a\n * b "},
        {"//!\n", ""},
    };
    for (const auto& [src, text] : cases) {
        auto r = lex(src);
        ASSERT_TRUE(r) << src;
        // A group is one token that stores its length and has no closing token, so the literal
        // inside the attribute's brackets is the last token of the stream.
        const Token& lit = r->toks.back();
        ASSERT_TRUE(lit.is_literal()) << src;
        EXPECT_EQ(string_literal_value(lit.text), text) << src;
    }
}

TEST(Literal, ValidIdentifiers) {
    // Only the form counts, so keywords pass even without `r#`. A combining mark or a non-ASCII
    // digit may continue a name but not start one, as the invalid table shows with the same
    // characters in front.
    const char* const valid[] = {
        "a", "_", "_a", "__", "a1", "self", "Self", "crate", "fn", "match", "r#match", "r#a", "r#fn",
        "é", "αβγ", "x\u0301", "r#é", "a\u0663", "ℕ",
        // Letters new in Unicode 16 (Todhri) and 17 (Sidetic), which rustc accepts.
        "a\U000105C0", "\U00010940",
    };
    for (const char* text : valid) EXPECT_TRUE(is_valid_ident(text)) << text;
    // `_`, `self`, `super`, `crate` and `Self` have no raw form, though `self`, `Self`, `crate`
    // and `_` pass above without the prefix.
    const char* const invalid[] = {
        "", "1a", "r#", "r#_", "r#self", "r#super", "r#crate", "r#Self", "r#1", "r#r#a", "a b", "a-b",
        "'a", "#a", "$crate", "\U0001F600", "\u0301x", "\u0663", "a\xff", "\xc3", "a\u00a0",
        "a\u0378",  // unassigned
    };
    for (const char* text : invalid) EXPECT_FALSE(is_valid_ident(text)) << text;
}

}  // namespace
