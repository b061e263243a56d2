/*
 * Converts between UTF-8 bytes and code points, and answers character-class questions about code
 * points. Validation runs on the same decoder that reads characters, so both accept exactly the
 * same sequences. Class tests settle ASCII or low values by direct comparison where they can, and
 * otherwise binary-search the range tables through one shared helper.
 */
#include "unicode.h"

#include "unicode_tables.h"

namespace syntax::unicode {

namespace {

// The table must be sorted ascending without overlaps, and both ends of a range are inclusive. If
// `lo` ends at 0, `c` lies before the first range.
template <size_t N>
bool in(const CodeRange (&table)[N], char32_t c) {
    // The first range starting past `c`; the one before it may hold `c`.
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (c < table[mid].lo)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo > 0 && c <= table[lo - 1].hi;
}

}  // namespace

// `i` must be below `s.size()`, since the lead byte is read unchecked. E2 82 AC gives 0x02, then
// 0x82, then 0x20AC, and `i` moves by 3.
char32_t decode(syntax::StrView s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    size_t n;
    char32_t c;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3, c = b & 0x07, min = 0x10000;
    } else {
        ++i;
        return kInvalid;
    }
    // `n` counts continuation bytes, so `n + 1` bytes must remain before the loop may read them.
    if (s.size() - i <= n) {
        ++i;
        return kInvalid;
    }
    for (size_t k = 1; k <= n; ++k) {
        unsigned char cb = byte(i + k);
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return kInvalid;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (c < min || !is_scalar(c)) {
        ++i;
        return kInvalid;
    }
    i += n + 1;
    return c;
}

size_t find_invalid_utf8(syntax::StrView s, size_t& len) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t start = i;
        if (decode(s, i) == kInvalid) {
            // The offending bytes: the lead byte and the continuation bytes after it.
            len = 1;
            // `decode` moved `i` by just one byte, so the length is measured from `start`. A text
            // ending in E2 82 reports 2.
            while (start + len < s.size() && len < 4 && (static_cast<unsigned char>(s[start + len]) & 0xC0) == 0x80)
                ++len;
            return start;
        }
    }
    len = 0;
    return syntax::StrView::npos;
}

// `c` must be a scalar value, as nothing here checks it.
void append_utf8(Str& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_xid_start(char32_t c) {
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 0x61, while '[' (0x5B)
    // becomes 0x7B, past 'z'.
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return in(kXidStart, c);
}

bool is_xid_continue(char32_t c) {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return in(kXidContinue, c);
}

bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029;
}

bool is_grapheme_extend(char32_t c) { return c >= 0x300 && in(kGraphemeExtend, c); }

bool is_printable(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c < 0x7F;
    return !in(kUnprintable, c);
}

}  // namespace syntax::unicode
