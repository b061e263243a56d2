// Literal escapes and classification, and identifier validity.
#include "literal.h"

#include <cstdio>

#include "base/table.h"
#include "token.h"
#include "unicode.h"

namespace syntax::lit {

namespace {

int hex_digit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool is_bytes(Mode m) { return m == Mode::Byte || m == Mode::ByteStr; }

// One resolved unit: a character, or a single byte from a `\x` escape.
struct Unit {
    char32_t value = 0;
    bool byte = false;
};

// Reads a body character by character, tracking where each one started.
class Reader {
public:
    explicit Reader(syntax::StrView s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    size_t pos() const { return i_; }
    // The next character; 0 at the end (never a valid escape character).
    char32_t peek() const {
        if (done()) return 0;
        size_t j = i_;
        char32_t c = unicode::decode(s_, j);
        return c == unicode::kInvalid ? 0 : c;
    }
    char32_t next() { return done() ? 0 : unicode::decode(s_, i_); }
    bool at_crlf() const { return i_ + 1 < s_.size() && s_[i_] == '\r' && s_[i_ + 1] == '\n'; }
    void skip(size_t n) { i_ += n; }

private:
    syntax::StrView s_;
    size_t i_ = 0;
};

// `\u{...}` after the `u`.
syntax::Optional<Problem> scan_unicode(Reader& r, size_t start, Mode mode, Unit& unit) {
    auto fail = [&](Str msg) { return Problem{std::move(msg), start, r.pos()}; };
    if (r.next() != '{') return fail("incorrect unicode escape sequence");
    if (r.done()) return fail("unterminated unicode escape");
    char32_t c = r.next();
    if (c == '_') return fail("invalid start of unicode escape: `_`");
    if (c == '}') return fail("empty unicode escape");
    int d = hex_digit(c);
    if (d < 0) return fail(cat({"invalid character in unicode escape: `", describe_char(c), "`"}));
    uint32_t value = static_cast<uint32_t>(d);
    int digits = 1;
    for (;;) {
        if (r.done()) return fail("unterminated unicode escape");
        c = r.next();
        if (c == '_') continue;
        if (c == '}') break;
        d = hex_digit(c);
        if (d < 0) return fail(cat({"invalid character in unicode escape: `", describe_char(c), "`"}));
        // Past six digits the value is wrong anyway; stop accumulating so it cannot overflow.
        if (++digits <= 6) value = value * 16 + static_cast<uint32_t>(d);
    }
    if (digits > 6) return fail("overlong unicode escape");
    if (is_bytes(mode)) return fail("unicode escape in byte string");
    if (!unicode::is_scalar(value)) return fail("invalid unicode character escape");
    unit.value = value;
    return syntax::nullopt;
}

// The escape after a backslash at `start`.
syntax::Optional<Problem> scan_escape(Reader& r, size_t start, Mode mode, Unit& unit) {
    auto fail = [&](Str msg) { return Problem{std::move(msg), start, r.pos()}; };
    if (r.done()) return fail("invalid trailing slash in literal");
    char32_t c = r.next();
    switch (c) {
    case '"': unit.value = '"'; return syntax::nullopt;
    case 'n': unit.value = '\n'; return syntax::nullopt;
    case 'r': unit.value = '\r'; return syntax::nullopt;
    case 't': unit.value = '\t'; return syntax::nullopt;
    case '\\': unit.value = '\\'; return syntax::nullopt;
    case '\'': unit.value = '\''; return syntax::nullopt;
    case '0': unit.value = 0; return syntax::nullopt;
    case 'x': {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            if (r.done()) return fail("numeric character escape is too short");
            char32_t h = r.next();
            int d = hex_digit(h);
            if (d < 0) return fail(cat({"invalid character in numeric character escape: `", describe_char(h), "`"}));
            v = v * 16 + d;
        }
        if (v > 0x7F && (mode == Mode::Char || mode == Mode::Str)) return fail("out of range hex escape");
        unit.value = static_cast<char32_t>(v);
        unit.byte = true;
        return syntax::nullopt;
    }
    case 'u': return scan_unicode(r, start, mode, unit);
    default:
        return fail(cat({is_bytes(mode) ? "unknown byte escape: `" : "unknown character escape: `", describe_char(c), "`"}));
    }
}

void put(Str* out, Unit u, Mode mode) {
    if (!out) return;
    if (u.byte || is_bytes(mode))
        *out += static_cast<char>(u.value);
    else
        unicode::append_utf8(*out, u.value);
}

}  // namespace

bool can_be_raw(syntax::StrView w) {
#define SYNTAX_UNRAW_KEYWORD(word) \
    if (w == word) return false;
#include "tokens.def"
    return true;
}

Str cat(std::initializer_list<syntax::StrView> parts) {
    Str out;
    for (syntax::StrView p : parts) out += p;
    return out;
}

Str describe_char(char32_t c) {
    if (c >= 0x20 && c <= 0x7E) return Str(1, static_cast<char>(c));
    if (c == '\t') return "\\t";
    if (c == '\r') return "\\r";
    if (c == '\n') return "\\n";
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    return buf;
}

syntax::Optional<Problem> unescape(syntax::StrView body, Mode mode, Str* out) {
    const bool single = mode == Mode::Char || mode == Mode::Byte;
    if (single && body.empty()) return Problem{"empty character literal", 0, 0};
    Reader r(body);
    int units = 0;
    while (!r.done()) {
        if (single && units == 1) return Problem{"character literal may only contain one codepoint", 0, body.size()};
        size_t start = r.pos();
        Unit u;
        if (r.at_crlf()) r.skip(1);  // read as the LF alone
        char32_t c = r.next();
        if (c == unicode::kInvalid) return Problem{"stream did not contain valid UTF-8", start, r.pos()};
        if (c == '\\') {
            if (!single && (r.peek() == '\n' || r.at_crlf())) {
                // Line continuation: the newline and all ASCII whitespace after it vanish.
                while (!r.done() && (r.peek() == ' ' || r.peek() == '\t' || r.peek() == '\n' || r.peek() == '\r')) r.skip(1);
                continue;
            }
            if (auto p = scan_escape(r, start, mode, u)) return p;
        } else if (single && (c == '\n' || c == '\t' || c == '\'')) {
            return Problem{cat({mode == Mode::Byte ? "byte" : "character", " constant must be escaped: `",
                                describe_char(c), "`"}),
                           start, r.pos()};
        } else if (c == '\r') {
            return Problem{single ? "character constant must be escaped: `\\r`"
                                  : "bare CR not allowed in string, use `\\r` instead",
                           start, r.pos()};
        } else if (c == '"' && !single) {
            return Problem{"unescaped `\"` in string", start, r.pos()};
        } else if (c >= 0x80 && is_bytes(mode)) {
            return Problem{mode == Mode::Byte ? "non-ASCII character in byte literal"
                                              : "non-ASCII character in byte string literal",
                           start, r.pos()};
        } else {
            u.value = c;
        }
        if (mode == Mode::CStr && u.value == 0)
            return Problem{"null characters in C string literals are not supported", start, r.pos()};
        put(out, u, mode);
        ++units;
    }
    return syntax::nullopt;
}

syntax::Optional<Problem> check_raw(syntax::StrView body, Mode mode) {
    for (size_t i = 0; i < body.size();) {
        size_t start = i;
        char32_t c = unicode::decode(body, i);
        if (c == unicode::kInvalid) return Problem{"stream did not contain valid UTF-8", start, i};
        if (c == '\r' && !(i < body.size() && body[i] == '\n'))
            return Problem{"bare CR not allowed in raw string", start, i};
        if (c >= 0x80 && mode == Mode::ByteStr)
            return Problem{"non-ASCII character in raw byte string literal", start, i};
        if (c == 0 && mode == Mode::CStr)
            return Problem{"null characters in C string literals are not supported", start, i};
    }
    return syntax::nullopt;
}

}  // namespace syntax::lit

namespace syntax {

namespace {

using lit::is_digit;

// ASCII classes of identifier bytes: 1 may start an identifier, 2 may
// continue one.
constexpr Table<uint8_t, 128> kAsciiIdent = [] {
    Table<uint8_t, 128> t{};
    for (size_t c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = 3;
    for (size_t c = '0'; c <= '9'; ++c) t[c] = 2;
    t['_'] = 3;
    return t;
}();

// An identifier in Rust's sense (no `r#`): XID rules, not empty.
bool is_plain_ident(syntax::StrView s) {
    if (s.empty()) return false;
    // ASCII bytes are classified in place: every identifier of an expansion
    // passes here, and nearly all of them are ASCII.
    size_t i = 0;
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) {
        if (!(kAsciiIdent[c] & 1)) return false;
        i = 1;
    } else if (!unicode::is_ident_start(unicode::decode(s, i))) {
        return false;
    }
    while (i < s.size()) {
        c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (!(kAsciiIdent[c] & 2)) return false;
            ++i;
        } else if (!unicode::is_ident_continue(unicode::decode(s, i))) {
            return false;
        }
    }
    return true;
}

// Kind of a number literal: a float has a fraction or an exponent, or a
// float suffix on decimal digits (`1f32` is a float to rustc).
LitKind number_kind(syntax::StrView t) {
    size_t i = 0;
    bool decimal = true;
    bool hex = false;
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
        decimal = false;
        hex = t[1] == 'x';
        i = 2;
    }
    auto digit = [&](char c) {
        return is_digit(c) || c == '_' || (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    };
    while (i < t.size() && digit(t[i])) ++i;
    if (!decimal) return LitKind::Int;
    if (i < t.size() && (t[i] == '.' || t[i] == 'e' || t[i] == 'E')) return LitKind::Float;
    syntax::StrView suffix = t.substr(i);
    if (suffix == "f16" || suffix == "f32" || suffix == "f64" || suffix == "f128") return LitKind::Float;
    return LitKind::Int;
}

// After a raw literal prefix (`r`, `br`, `cr`): `#`* then a quote.
bool raw_quote_follows(syntax::StrView t, size_t i) {
    while (i < t.size() && t[i] == '#') ++i;
    return i < t.size() && t[i] == '"';
}

}  // namespace

LitKind literal_kind(syntax::StrView t) {
    if (t == "true" || t == "false") return LitKind::Bool;
    if (t.empty()) return LitKind::Other;
    syntax::StrView num = t[0] == '-' ? t.substr(1) : t;
    if (!num.empty() && is_digit(num[0])) return number_kind(num);
    if (t[0] == '\'') return LitKind::Char;
    if (t[0] == '"') return LitKind::Str;
    if (t.size() < 2) return LitKind::Other;
    switch (t[0]) {
    case 'r':
        if (raw_quote_follows(t, 1)) return LitKind::Str;
        break;
    case 'b':
        if (t[1] == '\'') return LitKind::Byte;
        if (t[1] == '"' || (t[1] == 'r' && raw_quote_follows(t, 2))) return LitKind::ByteStr;
        break;
    case 'c':
        if (t[1] == '"' || (t[1] == 'r' && raw_quote_follows(t, 2))) return LitKind::CStr;
        break;
    default: break;
    }
    return LitKind::Other;
}

syntax::Optional<Str> string_literal_value(syntax::StrView t) {
    size_t i = 0;
    bool raw = false;
    size_t hashes = 0;
    if (!t.empty() && t[0] == 'r') {
        raw = true;
        for (i = 1; i < t.size() && t[i] == '#'; ++i) ++hashes;
    }
    if (i >= t.size() || t[i] != '"') return syntax::nullopt;
    size_t body_lo = ++i;
    size_t body_hi = syntax::StrView::npos;
    if (raw) {
        for (; i < t.size(); ++i) {
            if (t[i] != '"' || t.size() - i - 1 < hashes) continue;
            if (t.substr(i + 1, hashes).find_first_not_of('#') != syntax::StrView::npos) continue;
            body_hi = i;
            i += 1 + hashes;
            break;
        }
    } else {
        for (; i < t.size(); ++i) {
            if (t[i] == '\\') {
                ++i;
            } else if (t[i] == '"') {
                body_hi = i++;
                break;
            }
        }
    }
    if (body_hi == syntax::StrView::npos) return syntax::nullopt;
    syntax::StrView suffix = t.substr(i);
    if (!suffix.empty() && (!is_plain_ident(suffix) || suffix == "_")) return syntax::nullopt;
    syntax::StrView body = t.substr(body_lo, body_hi - body_lo);
    Str value;
    if (raw) {
        if (lit::check_raw(body, lit::Mode::Str)) return syntax::nullopt;
        value.reserve(body.size());
        for (size_t k = 0; k < body.size(); ++k)
            if (!(body[k] == '\r' && k + 1 < body.size() && body[k + 1] == '\n')) value += body[k];
        return value;
    }
    if (lit::unescape(body, lit::Mode::Str, &value)) return syntax::nullopt;
    return value;
}

bool is_valid_ident(syntax::StrView text) {
    if (text.size() >= 2 && text[0] == 'r' && text[1] == '#') {
        syntax::StrView word = text.substr(2);
        return lit::can_be_raw(word) && is_plain_ident(word);
    }
    return is_plain_ident(text);
}

}  // namespace syntax
