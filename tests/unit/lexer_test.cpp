/*
 * Checks the lexer by turning its results into strings or numbers that can be compared with tables
 * of expected values. One group of tests renders the flat token vector as text, so spacing,
 * literal boundaries and group nesting can all be read off one line. Another renders the byte
 * range behind each token, looked up through the span table that was passed to the lexer. Failing
 * inputs are checked for both the message and the range it points at. The last two tests build
 * their inputs in code, to reach the raw string hash limit and very deep nesting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "syntax/lexer.h"
#include "base/std_view.h"

using namespace syntax;
using namespace std::literals;

namespace {

// Tokens as text: literals as L(..), groups with their delimiters, tokens
// separated by a space except after joint punctuation.
std::string show(const TokenStream& ts) {
    // Both tables are indexed by the numeric value of Delimiter, so their order has to follow the
    // enum: parenthesis, brace, bracket, none. Reordering the enum without these would print wrong
    // delimiters.
    static const char* const open[] = {"(", "{", "[", "<none>"};
    static const char* const close[] = {")", "}", "]", "</none>"};
    std::string out;
    // Stack of groups still open, each with the index just past its last content token. Groups
    // nest, so the innermost one is at the back and ends first, or at the same index as its
    // parent.
    std::vector<std::pair<size_t, Delimiter>> ends;
    // True when the next token is to be written without a space before it. It starts true so the
    // output has no leading space.
    bool glue = true;
    // Writes the pending space and then clears glue, so a space is the default after a token. It
    // must run before the switch, where joint punctuation and an opening delimiter set glue again
    // for the token that follows.
    auto sep = [&] {
        if (!glue) out += ' ';
        glue = false;
    };
    // Runs one step past the last token, because a group that reaches the end of the stream has
    // its end index equal to size() and would otherwise never be closed.
    for (size_t i = 0; i <= ts.toks.size(); ++i) {
        // A loop, not a single test, since several groups can end at one index. For "(((())))" the
        // four tokens have len 3, 2, 1 and 0, so each ends at index 4 and all four are closed in
        // the final pass.
        while (!ends.empty() && ends.back().first == i) {
            out += close[static_cast<int>(ends.back().second)];
            ends.pop_back();
            // Needed for empty groups: the opening delimiter left glue true, and with no content
            // to clear it "() -> c" would come out as "()-> c".
            glue = false;
        }
        if (i == ts.toks.size()) break;
        const Token& t = ts.toks[i];
        sep();
        switch (t.kind) {
        case TokenKind::Ident: out += syntax::std_view(t.text); break;
        // The L(..) wrapper shows where a literal starts and stops. It makes "x.0.1" visible as
        // one literal 0.1 after the dot, and "-1" as a punctuation token followed by the literal
        // 1.
        case TokenKind::Literal: out += "L(" + t.text + ")"; break;
        case TokenKind::Punct:
            out += syntax::std_view(t.text);
            // Joint punctuation sticks to the next token. In "a >> = b" the first > is joint and
            // the second is not, which gives ">> =", while "a>>=b" gives ">>=".
            glue = t.joint();
            break;
        case TokenKind::Group:
            out += open[static_cast<int>(t.delim)];
            // A group token is followed directly by its contents, and len counts all of them,
            // nested ones included. The end index is therefore i + 1 + len; for "f(a)" the group
            // at index 1 with len 1 ends at 3.
            ends.push_back({i + 1 + t.len, t.delim});
            glue = true;
            break;
        }
    }
    return out;
}

// Turns a failure into "error: " plus its message, so a table can hold rejected inputs next to
// accepted ones. The position of the error is dropped here.
std::string lex_show(std::string_view src) {
    auto r = lex(src);
    return r ? show(*r) : "error: " + r.error().message();
}

// One table row. The second string is whatever the test's renderer returns: the text from show, or
// a list of byte ranges. Because src is a plain C string, the input stops at its first NUL byte.
struct Case {
    const char* src;
    const char* tokens;
};

// Each row compares the complete rendering, so an extra, missing or differently spaced token fails
// it. EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed source tells which
// row it was.
TEST(Lexer, TokensAsRustcHandsThemToMacros) {
    const Case cases[] = {
        // Spacing: joint only when punctuation follows at once.
        {"a>>=b", "a >>= b"},
        {"a >> = b", "a >> = b"},
        {"&'a &'static '_ 'r#fn", "& 'a & 'static '_ 'r#fn"},
        {"a::<b>() -> c => d", "a ::< b > () -> c => d"},
        {"x+(y)+;", "x + (y) +;"},
        {"$x #![a] @~^%?", "$ x #! [a] @~^%?"},
        {"+/**/+ +//c\n+ +/// d\n-", "+ + + + + # [doc = L(\" d\")] -"},
        // Numbers: ranges, methods and fields keep the dot out.
        {"1..2 1...2 1..=2", "L(1) .. L(2) L(1) ... L(2) L(1) ..= L(2)"},
        {"1.foo() 1.e5 2. (2.) 1.0.1", "L(1) . foo () L(1) . e5 L(2.) (L(2.)) L(1.0) . L(1)"},
        {"x.0.1 t.0", "x . L(0.1) t . L(0)"},
        {"1.0f32 1e10 1E+10 1.5e-3f64 1_e5", "L(1.0f32) L(1e10) L(1E+10) L(1.5e-3f64) L(1_e5)"},
        {"0x1F_u8 0xABCDEFabcdef 0o17 0b1010_1010 00 0_", "L(0x1F_u8) L(0xABCDEFabcdef) L(0o17) L(0b1010_1010) L(00) L(0_)"},
        {"1i128 1usize 1_000 1xyz 1f32 0x1f32", "L(1i128) L(1usize) L(1_000) L(1xyz) L(1f32) L(0x1f32)"},
        {"-1 -1.0", "- L(1) - L(1.0)"},
        // Characters, bytes, strings, with suffixes.
        {R"('a' '\n' '\'' '"' '\u{1F600}' '😀' b'\'' b'\xFF')",
         R"(L('a') L('\n') L('\'') L('"') L('\u{1F600}') L('😀') L(b'\'') L(b'\xFF'))"},
        {R"("a\"b" "\\" "a"suffix 'a'suf 1.0suf)", R"(L("a\"b") L("\\") L("a"suffix) L('a'suf) L(1.0suf))"},
        {R"(r"a\" r#"a"#b r##"a"#"##x r"")", R"(L(r"a\") L(r#"a"#b) L(r##"a"#"##x) L(r""))"},
        {R"(b"a\x00" br"\" br#"a"# c"é\xff" cr#"a"# c"a"s)", R"(L(b"a\x00") L(br"\") L(br#"a"#) L(c"é\xff") L(cr#"a"#) L(c"a"s))"},
        {"\"a\\\n   b\"", "L(\"a\\\n   b\")"},
        {"'ab' 'a'b", "error: character literal may only contain one codepoint"},
        // Identifiers: keywords, raw, Unicode; `true` stays an identifier.
        {"true false _ __ _a r#match r#r é Ünïcödé αβγ a٣ x\u0301", "true false _ __ _a r#match r#r é Ünïcödé αβγ a٣ x\u0301"},
        {"r#\"s\"# r#a#b", "L(r#\"s\"#) r#a # b"},
        {"br b c cr r k#a", "error: prefix `k` is unknown"},
        {"br b c cr r", "br b c cr r"},
        // Comments, whitespace of every kind rustc skips.
        {"a /* x /* y */ z */ b // c\n c", "a b c"},
        {"////x\n/***/ /**/ /***x*/ a", "a"},
        {"a\t\x0b\x0c\r\n\u0085\u200e\u200f\u2028\u2029b", "a b"},
        // Groups.
        {"f(a, [b]; {c})", "f (a , [b] ; {c})"},
        {"(((())))", "(((())))"},
        // Shebang and BOM at the start only; `#![` is an attribute.
        {"#!/usr/bin/env run\nfn", "fn"},
        {"#!", ""},
        {"\xEF\xBB\xBF#!x\ny", "y"},
        {"#! [x]", "#! [x]"},
        {"#!// c\n/* c */[x]", "#! [x]"},
        {"x #!y", "x #! y"},
        // rustc reads CR LF as LF.
        {"\"a\r\nb\" r\"\r\n\" a\r\nb", "L(\"a\nb\") L(r\"\n\") a b"},
        // CRs are skipped whitespace after a line continuation; a run of
        // them before a LF goes with the CR LF, so printed tokens lex alike.
        {"\"\\\r\n\r\r\r\n \r x\"", "L(\"\\\n\n \r x\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(lex_show(c.src), c.tokens) << c.src;
}

// Checks the kinds directly, since the text form does not tell an identifier from punctuation. The
// six source items give seven tokens: the lifetime 'b is split into a quote, which is punctuation,
// and an identifier. The word true counts as an identifier, not a literal.
TEST(Lexer, TokenKinds) {
    auto r = lex("a 'b 1 \"s\" true +");
    ASSERT_TRUE(r);
    const TokenKind want[] = {TokenKind::Ident,   TokenKind::Punct,   TokenKind::Ident, TokenKind::Literal,
                              TokenKind::Literal, TokenKind::Ident, TokenKind::Punct};
    // Must stop the test on a mismatch, because the loop below indexes want by the size of the
    // lexed result.
    ASSERT_EQ(r->size(), std::size(want));
    for (size_t i = 0; i < r->size(); ++i) EXPECT_EQ(r->toks[i].kind, want[i]) << i;
}

// An outer comment becomes # and a bracket group, an inner one has a ! between them. The comment's
// text ends up inside a quoted string literal, so it is escaped on the way: a quote in the comment
// appears as \" in the token. The newline that ends a line comment is not part of the text, nor is
// the CR of a CR LF.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
    const Case cases[] = {
        {"/// outer\nx", "# [doc = L(\" outer\")] x"},
        {"//! inner", "# ! [doc = L(\" inner\")]"},
        {"/** block */", "# [doc = L(\" block \")]"},
        {"/*! inner /* nested */ */", "# ! [doc = L(\" inner /* nested */ \")]"},
        {"///\n/*!*/", "# [doc = L(\"\")] # ! [doc = L(\"\")]"},
        {"/**x**/ ///!\n//!/", "# [doc = L(\"x*\")] # [doc = L(\"!\")] # ! [doc = L(\"/\")]"},
        // Escaped as Rust's escape_debug does: quotes, backslash, control
        // and invisible characters, combining marks.
        {"/// it's \"q\" \\ \t\x7f\u200b\u0301é", R"(# [doc = L(" it\'s \"q\" \\ \t\u{7f}\u{200b}\u{301}é")])"},
        {"/**\r\n * a\r\n */", R"(# [doc = L("\n * a\n ")])"},
        {"/// a\r\n", "# [doc = L(\" a\")]"},
        {"(/// in group\n)", "(# [doc = L(\" in group\")])"},
    };
    for (const auto& c : cases) EXPECT_EQ(lex_show(c.src), c.tokens) << c.src;
}

// Each token's byte range, space separated.
std::string ranges(std::string_view src) {
    // The table has to be passed to the lexer for spans to resolve to bytes, and must be the same
    // one used for the lookups below. A span it does not know is printed as "none".
    SpanTable table;
    auto r = lex(src, &table);
    if (!r) return "error: " + r.error().message();
    std::string out;
    // Walks the flat vector, so a group's range comes before those of its contents. In "f(a, [b])"
    // the outer group prints as 1..9, then a as 2..3 and the comma as 3..4, and the inner group as
    // 5..8 ahead of b.
    for (const Token& t : r->toks) {
        const SpanTable::Range* range = table.find(t.span);
        if (!out.empty()) out += ' ';
        out += range ? std::to_string(range->lo) + ".." + std::to_string(range->hi) : "none";
    }
    return out;
}

// Ranges are half open, lo..hi with hi one past the last byte. A doc comment yields several tokens
// that all repeat its range: five for an outer one (#, the group, doc, = and the literal), six for
// an inner one with its extra !. In the last row the BOM takes 3 bytes, "#!x" another 3 and the
// newline 1, so y is at 7..8.
TEST(Lexer, SpansCoverEachTokensBytes) {
    const Case cases[] = {
        // Groups span open..close; punctuation one byte each.
        {"f(a, [b])", "0..1 1..9 2..3 3..4 5..8 6..7"},
        {">>=", "0..1 1..2 2..3"},
        // Both halves of a lifetime span all of it.
        {" 'ab 'r#x", "1..4 1..4 5..9 5..9"},
        {"r#a \"s\"x 1.5e3 r#\"q\"#", "0..3 4..8 9..14 15..21"},
        // Every token of a doc comment spans the comment (not its newline).
        {"x /// d\n", "0..1 2..7 2..7 2..7 2..7 2..7"},
        {"/*! d */", "0..8 0..8 0..8 0..8 0..8 0..8"},
        // Offsets count the BOM and the shebang line.
        {"\xEF\xBB\xBF#!x\ny", "7..8"},
    };
    for (const auto& c : cases) EXPECT_EQ(ranges(c.src), c.tokens) << c.src;

    // Without a table there is nowhere to record byte ranges, so each token must carry the call
    // site span instead.
    auto r = lex("f(a)");
    ASSERT_TRUE(r);
    for (const Token& t : r->toks) EXPECT_TRUE(t.span.is_call_site());
}

// A rejected input with the message and the half-open byte range expected for it. src is a
// string_view, unlike in Case, so that a row written with the sv suffix can contain a NUL byte and
// still be lexed to its end.
struct ErrorCase {
    std::string_view src;
    const char* message;
    uint32_t lo;
    uint32_t hi;
};

// The range may be the whole literal, a single escape or one character. For "\x80" in quotes it is
// 1..5, the four bytes of the escape without the quotes. Offsets count bytes, so é takes two, and
// an error at the end of the input can have an empty range, as 3..3 for "r##".
TEST(Lexer, ErrorsNameTheOffendingBytes) {
    const ErrorCase cases[] = {
        {"x \"abc", "unterminated double quote string", 2, 6},
        {"\"a\\\"", "unterminated double quote string", 0, 4},
        {"'", "unterminated character literal", 0, 1},
        {"'\\", "unterminated character literal", 0, 2},
        {"b'a", "unterminated byte constant", 0, 3},
        {"b\"a", "unterminated double quote byte string", 0, 3},
        {"c\"a", "unterminated C string", 0, 3},
        {"r#\"a\"", "unterminated raw string", 0, 5},
        {"r##", "found invalid character; only `#` is allowed in raw string delimitation: \\u{0}", 3, 3},
        {"r#1", "found invalid character; only `#` is allowed in raw string delimitation: 1", 2, 3},
        {"/* /* */", "unterminated block comment", 0, 2},
        {"x /** doc", "unterminated block doc-comment", 2, 4},
        {"a )", "unexpected closing delimiter: `)`", 2, 3},
        {"(a]", "mismatched closing delimiter: `]`", 2, 3},
        {"{ ( }", "mismatched closing delimiter: `}`", 4, 5},
        {"(a [b] {", "this file contains an unclosed delimiter", 7, 8},
        {"a \\", "unknown start of token: \\", 2, 3},
        {"€", "unknown start of token: \\u{20ac}", 0, 3},
        {"a\x01", "unknown start of token: \\u{1}", 1, 2},
        {"x\u00a0y", "unknown start of token: \\u{a0}", 1, 3},
        {"a\xff", "stream did not contain valid UTF-8", 1, 2},
        {"\"\xe2\x82\"", "stream did not contain valid UTF-8", 1, 3},
        {"\xed\xa0\x80", "stream did not contain valid UTF-8", 0, 3},  // a surrogate
        {"\xc0\xaf", "stream did not contain valid UTF-8", 0, 2},      // overlong
        // Escapes.
        {"\"a\\q\"", "unknown character escape: `q`", 2, 4},
        {"b\"\\q\"", "unknown byte escape: `q`", 2, 4},
        {"\"\\x80\"", "out of range hex escape", 1, 5},
        {"'\\x8g'", "invalid character in numeric character escape: `g`", 1, 5},
        {"\"\\x1\"", "numeric character escape is too short", 1, 4},
        {"\"\\u12\"", "incorrect unicode escape sequence", 1, 4},
        {"\"\\u{}\"", "empty unicode escape", 1, 5},
        {"\"\\u{_1}\"", "invalid start of unicode escape: `_`", 1, 5},
        {"\"\\u{12\"", "unterminated unicode escape", 1, 6},
        {"\"\\u{1234567}\"", "overlong unicode escape", 1, 12},
        {"'\\u{D800}'", "invalid unicode character escape", 1, 9},
        {"'\\u{110000}'", "invalid unicode character escape", 1, 11},
        {"b'\\u{41}'", "unicode escape in byte string", 2, 8},
        {"b\"é\"", "non-ASCII character in byte string literal", 2, 4},
        {"b'é'", "non-ASCII character in byte literal", 2, 4},
        {"br\"é\"", "non-ASCII character in raw byte string literal", 3, 5},
        {"c\"\\0\"", "null characters in C string literals are not supported", 2, 4},
        {"cr\"\0\""sv, "null characters in C string literals are not supported", 3, 4},
        {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", 2, 3},
        {"r\"a\rb\"", "bare CR not allowed in raw string", 3, 4},
        {"/// a\rb\n", "bare CR not allowed in doc-comment", 5, 6},
        {"/** a\rb */", "bare CR not allowed in block doc-comment", 5, 6},
        {"''", "empty character literal", 0, 2},
        {"'ab'", "character literal may only contain one codepoint", 0, 4},
        {"'\\n\\n'", "character literal may only contain one codepoint", 1, 5},
        {"'''", "character constant must be escaped: `'`", 1, 2},
        {"'\t'", "character constant must be escaped: `\\t`", 1, 2},
        {"b'\n'", "byte constant must be escaped: `\\n`", 2, 3},
        {"'\\\n'", "unknown character escape: `\\n`", 1, 3},
        // Identifiers, lifetimes, prefixes.
        {"r#_", "`_` cannot be a raw identifier", 0, 3},
        {"r#self", "`self` cannot be a raw identifier", 0, 6},
        {"r#super", "`super` cannot be a raw identifier", 0, 7},
        {"r#crate", "`crate` cannot be a raw identifier", 0, 7},
        {"r#Self", "`Self` cannot be a raw identifier", 0, 6},
        {"'r#Self", "`Self` cannot be a raw lifetime", 0, 7},
        {"'r#a'", "character literal may only contain one codepoint", 0, 5},
        {"'1a", "lifetimes cannot start with a number", 0, 3},
        {"a\"b\"", "prefix `a` is unknown", 0, 1},
        {"abc#", "prefix `abc` is unknown", 0, 3},
        {"c'x'", "prefix `c` is unknown", 0, 1},
        {"'a#", "prefix `'a` is unknown", 0, 2},
        // Numbers and suffixes.
        {"0x", "no valid digits found for number", 0, 2},
        {"0b_u8", "no valid digits found for number", 0, 5},
        {"0b12", "invalid digit for a base 2 literal", 3, 4},
        {"0o8", "invalid digit for a base 8 literal", 2, 3},
        {"1e", "expected at least one digit in exponent", 0, 2},
        {"1.0e+x", "expected at least one digit in exponent", 0, 6},
        {"0x1.5", "hexadecimal float literal is not supported", 0, 5},
        {"0b1e5", "binary float literal is not supported", 0, 5},
        {"0o1.0", "octal float literal is not supported", 0, 5},
        {"\"a\"_", "underscore literal suffix is not allowed", 3, 4},
    };
    for (const auto& c : cases) {
        SpanTable table;
        auto r = lex(c.src, &table);
        // Has to be an ASSERT, as error() is read next and is meaningful only for a failed result.
        // It ends the whole test, so rows after an input that was wrongly accepted are not run.
        ASSERT_FALSE(r) << c.src;
        EXPECT_EQ(r.error().message(), c.message) << c.src;
        // Looking up the start span of the first message gives both ends of the range, since a
        // table entry holds lo and hi together.
        const SpanTable::Range* range = table.find(r.error().messages[0].start);
        ASSERT_NE(range, nullptr) << c.src;
        EXPECT_EQ(range->lo, c.lo) << c.src;
        EXPECT_EQ(range->hi, c.hi) << c.src;
        // Without a table the error sits at the call site.
        auto r2 = lex(c.src);
        ASSERT_FALSE(r2) << c.src;
        EXPECT_TRUE(r2.error().messages[0].start.is_call_site()) << c.src;
    }
}

// Tests both sides of the limit: 255 hashes are accepted and 256 rejected, with the number found
// quoted in the message.
TEST(Lexer, RawStringsTakeUpTo255Hashes) {
    std::string h255(255, '#');
    std::string h256(256, '#');
    auto ok = lex("r" + h255 + "\"a\"" + h255);
    ASSERT_TRUE(ok);
    // The token keeps the literal's full spelling: 1 byte for r, 255 hashes on each side and 3
    // bytes for the quoted a, 514 in total.
    EXPECT_EQ(ok->toks.at(0).text.size(), 1 + 2 * 255 + 3);
    auto bad = lex("r" + h256 + "\"a\"" + h256);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(),
              "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256");
}

// Feeds 100000 nested parentheses, a depth at which a lexer that called itself once per group
// could exhaust the stack. The unclosed input covers the error path and the balanced one the path
// that fills in group lengths.
TEST(Lexer, DeepNestingNeedsNoRecursion) {
    const size_t n = 100000;
    // A steady clock is used because it never goes backwards, so adjusting the system time cannot
    // disturb the measurement. The interval covers both lexer runs.
    auto start = std::chrono::steady_clock::now();

    auto unclosed = lex(std::string(n, '('));
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().message(), "this file contains an unclosed delimiter");

    std::string balanced = std::string(n, '(') + "x" + std::string(n, ')');
    SpanTable table;
    auto r = lex(balanced, &table);
    ASSERT_TRUE(r);
    // A group is a single token with no separate closing one, so n groups and the x make n + 1
    // tokens.
    ASSERT_EQ(r->size(), n + 1);
    // The outermost group contains the other n - 1 groups and the x, which is n tokens. The
    // innermost, at index n - 1, contains just the x.
    EXPECT_EQ(r->toks[0].len, n);
    EXPECT_EQ(r->toks[n - 1].len, 1u);
    EXPECT_TRUE(r->toks[n].is_ident("x"));
    const SpanTable::Range* outer = table.find(r->toks[0].span);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->lo, 0u);
    // The outer group's range takes in its closing parenthesis, so it ends at 2 * n + 1 = 200001,
    // the length of the input.
    EXPECT_EQ(outer->hi, balanced.size());

    // A generous bound meant to catch work that grows with the square of the depth, such as
    // rescanning the contents each time a group closes. Linear lexing of about 300000 bytes needs
    // far less.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
