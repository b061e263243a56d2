// Rules shared by the lexer and token.h's literal and identifier checks:
// the escapes of quoted literals (the lexer wants what is wrong,
// string_literal_value the value), raw words, message text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include "base/str_view.h"

#include "base/optional.h"
#include "base/str.h"

namespace syntax::lit {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Mode : uint8_t { Char, Byte, Str, ByteStr, CStr };

// What is wrong with a literal body, with the byte range (within the body)
// of the offending character or escape.
struct Problem {
    Str message;
    size_t lo = 0;
    size_t hi = 0;
};

// Resolves the escapes of the body of a quoted literal (the text between
// the quotes, valid UTF-8), appending the value to `out` when given: UTF-8
// for Char/Str/CStr, raw bytes for Byte/ByteStr. Char and Byte bodies must
// hold exactly one character. A CR LF pair counts as a newline, as rustc
// reads sources with normalised line ends.
syntax::Optional<Problem> unescape(syntax::StrView body, Mode mode, Str* out);

// Checks the body of a raw literal (Str, ByteStr or CStr mode): no bare CR,
// ASCII only in byte strings, no NUL in C strings.
syntax::Optional<Problem> check_raw(syntax::StrView body, Mode mode);

// `c` as rustc quotes a character in messages: printable ASCII as itself,
// anything else as Rust's char::escape_default writes it.
Str describe_char(char32_t c);

// False for the path roots rustc refuses after `r#` (`_`, self, super,
// crate, Self), as raw identifiers and raw lifetimes alike.
bool can_be_raw(syntax::StrView word);

// The parts joined (messages are built this way: g++ 12 misreports
// `"literal" + std::string` chains under -Werror=restrict).
Str cat(std::initializer_list<syntax::StrView> parts);

}  // namespace syntax::lit
