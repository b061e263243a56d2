// UTF-8 decoding and checking, for the lexer, the C ABI and the CLI alike,
// and the Unicode properties the lexer needs.
#pragma once

#include <cstddef>
#include "base/str_view.h"

#include "base/str.h"

namespace syntax::unicode {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Whether `c` is a Unicode scalar value: at most U+10FFFF, not a surrogate.
inline constexpr bool is_scalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The scalar starting at byte `i` of `s`, advancing `i` past it. An invalid
// or truncated sequence yields kInvalid and advances one byte.
char32_t decode(syntax::StrView s, size_t& i);

// Offset of the first invalid UTF-8 sequence in `s` (npos when valid); `len`
// receives the number of offending bytes.
size_t find_invalid_utf8(syntax::StrView s, size_t& len);

inline bool is_valid_utf8(syntax::StrView s) {
    size_t len;
    return find_invalid_utf8(s, len) == syntax::StrView::npos;
}

void append_utf8(Str& out, char32_t c);

bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
// Rust's identifier rules: `_` or XID_Start first, XID_Continue after.
inline bool is_ident_start(char32_t c) { return c == '_' || is_xid_start(c); }
inline bool is_ident_continue(char32_t c) { return is_xid_continue(c); }
// Pattern_White_Space, the whitespace rustc skips between tokens.
bool is_whitespace(char32_t c);
bool is_grapheme_extend(char32_t c);
// What Rust's char::escape_debug prints unescaped (besides quote rules).
bool is_printable(char32_t c);

}  // namespace syntax::unicode
