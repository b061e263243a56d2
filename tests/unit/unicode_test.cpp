// The one UTF-8 reader that the lexer, the C ABI's record checks and the
// CLI's diagnostics share: every boundary of well-formed UTF-8.
#include <gtest/gtest.h>

#include <string_view>

#include "syntax/unicode.h"

namespace {

using namespace syntax::unicode;

TEST(Unicode, Utf8IsCheckedAtEveryBoundary) {
    constexpr size_t npos = std::string_view::npos;
    struct Case {
        std::string_view bytes;
        size_t bad;  // offset of the first invalid sequence, npos when valid
        size_t len;  // the offending bytes
    } cases[] = {
        {"", npos, 0},
        {"a\x7f", npos, 0},
        {"\xc2\x80\xdf\xbf", npos, 0},                  // U+0080, U+07FF
        {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80", npos, 0},  // U+0800, U+D7FF, U+E000
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", npos, 0},  // U+10000, U+10FFFF
        {"a\x80", 1, 1},                                // a lone continuation byte
        {"\xc1\xbf", 0, 2},                             // overlong two bytes
        {"\xe0\x9f\xbf", 0, 3},                         // overlong three bytes
        {"\xf0\x8f\xbf\xbf", 0, 4},                     // overlong four bytes
        {"\xed\xa0\x80", 0, 3},                         // U+D800
        {"\xed\xbf\xbf", 0, 3},                         // U+DFFF
        {"\xf4\x90\x80\x80", 0, 4},                     // past U+10FFFF
        {"\xf5\x80\x80", 0, 3},                         // no lead byte past F4
        {"ab\xe2\x82", 2, 2},                           // cut short at the end
        {"\xe2\x82z", 0, 2},                            // cut short before ASCII
        {"\xff\xfe", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        size_t len = 99;
        EXPECT_EQ(find_invalid_utf8(c.bytes, len), c.bad);
        EXPECT_EQ(len, c.len);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.bad == npos);
        // decode agrees: it reads the valid prefix scalar by scalar.
        size_t i = 0;
        while (i < c.bytes.size() && i != c.bad) ASSERT_NE(decode(c.bytes, i), kInvalid);
        EXPECT_EQ(i, c.bad == npos ? c.bytes.size() : c.bad);
    }
}

TEST(Unicode, EncodingRoundTripsEveryScalarBoundary) {
    for (char32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        syntax::Str s;
        append_utf8(s, c);
        size_t i = 0;
        EXPECT_EQ(decode(s, i), c);
        EXPECT_EQ(i, s.size());
    }
}

}  // namespace
