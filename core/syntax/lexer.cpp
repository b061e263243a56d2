// Rust source to tokens, following rustc's lexer (edition 2021 rules) and
// the conversions its proc-macro bridge applies: doc comments become
// `#[doc = ".."]`, lifetimes a joint `'` and an identifier, and punctuation
// single characters whose spacing says whether another one follows at once.
//
// Sources are read as rustc reads them: a CR LF pair counts as LF (literal
// and doc texts drop the CR), a leading BOM and shebang line are skipped.
// The first problem ends lexing with an error.
#include "lexer.h"

#include <cstdio>

#include "literal.h"
#include "base/order.h"
#include "unicode.h"

namespace syntax {

namespace {

using lit::Mode;

constexpr size_t npos = syntax::StrView::npos;

// A character that is a punctuation token of its own (the lifetime quote
// has its own rules).
bool is_operator_char(char c) {
    switch (c) {
#define SYNTAX_OPERATOR(ch) case ch:
#include "tokens.def"
        return true;
    default:
        return false;
    }
}

using lit::is_digit;

// `s` with CR LF read as LF. A run of CRs before a LF goes too: such CRs
// only survive inside a string's line continuation, where they are skipped
// whitespace, and dropping them keeps lexing printed tokens stable.
Str normalized(syntax::StrView s) {
    Str out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            size_t j = min_of(s.find_first_not_of('\r', i), s.size());
            if (j == s.size() || s[j] != '\n') out.append(j - i, '\r');
            i = j - 1;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The text as Rust's char::escape_debug writes it, which is how rustc
// quotes doc comment text.
Str escape_debug(syntax::StrView s) {
    Str out;
    out.reserve(s.size() + 2);
    for (size_t i = 0; i < s.size();) {
        char32_t c = unicode::decode(s, i);
        switch (c) {
        case 0: out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        default:
            if (unicode::is_grapheme_extend(c) || !unicode::is_printable(c)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                out += buf;
            } else {
                unicode::append_utf8(out, c);
            }
        }
    }
    return out;
}

enum class Doc { None, Outer, Inner };

class Lexer {
public:
    Lexer(syntax::StrView src, SpanTable* spans) : src_(src), spans_(spans) {}
    Result<TokenStream> run();

private:
    syntax::StrView src_;
    SpanTable* spans_;
    size_t pos_ = 0;
    TokenStream out_;
    Vec<size_t> open_;  // handles of the groups not yet closed

    // Byte at `i`; NUL past the end.
    char at(size_t i) const { return i < src_.size() ? src_[i] : '\0'; }
    // Character starting at byte `i` (NUL past the end); `next` receives the
    // offset after it.
    char32_t char_at(size_t i, size_t* next = nullptr) const {
        if (i >= src_.size()) {
            if (next) *next = i;
            return 0;
        }
        size_t j = i;
        char32_t c = unicode::decode(src_, j);
        if (next) *next = j;
        return c;
    }
    bool ident_start_at(size_t i) const { return i < src_.size() && unicode::is_ident_start(char_at(i)); }
    // End of the identifier starting at `i`.
    size_t ident_end(size_t i) const {
        char_at(i, &i);
        while (i < src_.size()) {
            size_t j;
            if (!unicode::is_ident_continue(char_at(i, &j))) break;
            i = j;
        }
        return i;
    }
    // End of a literal suffix (an identifier) at `i`; `i` when there is none.
    size_t suffix_end(size_t i) const { return ident_start_at(i) ? ident_end(i) : i; }

    Span span(size_t lo, size_t hi) {
        return spans_ ? spans_->add(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)) : Span::call_site();
    }
    Error error(Str message, size_t lo, size_t hi) { return Error(std::move(message), span(lo, hi)); }

    Doc line_style(size_t lo) const;
    Doc block_style(size_t lo) const;
    size_t block_end(size_t lo) const;
    void skip_shebang();

    Status token();
    Status line_comment(size_t lo);
    Status block_comment(size_t lo);
    void doc(size_t lo, size_t hi, syntax::StrView text, Doc style);
    Status ident(size_t lo);
    Status raw_ident(size_t lo);
    Status lifetime_or_char(size_t lo);
    Status quoted(size_t lo, size_t prefix, Mode mode);
    Status raw_string(size_t lo, size_t prefix, Mode mode);
    Status literal_end(size_t lo, size_t end);
    Status number(size_t lo);
    Status open(size_t lo, Delimiter d);
    Status close(size_t lo, Delimiter d);
    bool scan_single_quoted(size_t& i) const;
};

Result<TokenStream> Lexer::run() {
    if (src_.size() >= UINT32_MAX) return Error("source is too large to lex (4 GiB or more)", Span::call_site());
    size_t bad_len = 0;
    size_t bad = unicode::find_invalid_utf8(src_, bad_len);
    if (bad != npos) return error("stream did not contain valid UTF-8", bad, bad + bad_len);
    if (src_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    skip_shebang();
    while (pos_ < src_.size()) TRY(token());
    if (!open_.empty()) {
        const Token& t = out_.toks[open_.back()];
        const SpanTable::Range* r = spans_ ? spans_->find(t.span) : nullptr;
        // Point at the innermost open delimiter.
        return Error("this file contains an unclosed delimiter", r ? span(r->lo, r->lo + 1) : Span::call_site());
    }
    return std::move(out_);
}

Doc Lexer::line_style(size_t lo) const {
    if (at(lo + 2) == '!') return Doc::Inner;
    if (at(lo + 2) == '/' && at(lo + 3) != '/') return Doc::Outer;  // `////` is a plain comment
    return Doc::None;
}

Doc Lexer::block_style(size_t lo) const {
    if (at(lo + 2) == '!') return Doc::Inner;
    if (at(lo + 2) == '*' && at(lo + 3) != '*' && at(lo + 3) != '/') return Doc::Outer;  // not `/***` or `/**/`
    return Doc::None;
}

// End of the (nested) block comment opened at `lo`; npos when unterminated.
size_t Lexer::block_end(size_t lo) const {
    size_t depth = 1;
    for (size_t i = lo + 2; i < src_.size();) {
        char c = src_[i++];
        if (c == '/' && at(i) == '*') {
            ++i;
            ++depth;
        } else if (c == '*' && at(i) == '/') {
            ++i;
            if (--depth == 0) return i;
        }
    }
    return npos;
}

// A first line `#!...` is a shebang unless, after whitespace and plain
// comments, a `[` follows (then it starts an inner attribute).
void Lexer::skip_shebang() {
    if (at(pos_) != '#' || at(pos_ + 1) != '!') return;
    size_t i = pos_ + 2;
    while (i < src_.size()) {
        size_t j;
        char32_t c = char_at(i, &j);
        if (unicode::is_whitespace(c)) {
            i = j;
        } else if (c == '/' && at(i + 1) == '/' && line_style(i) == Doc::None) {
            i = src_.find('\n', i);
        } else if (c == '/' && at(i + 1) == '*' && block_style(i) == Doc::None) {
            i = block_end(i);
        } else {
            break;
        }
    }
    if (i < src_.size() && src_[i] == '[') return;
    pos_ = src_.find('\n', pos_);
    if (pos_ == npos) pos_ = src_.size();
}

Status Lexer::token() {
    const size_t lo = pos_;
    size_t next;
    char32_t c = char_at(lo, &next);
    char c1 = at(lo + 1);
    switch (c) {
    case '/':
        if (c1 == '/') return line_comment(lo);
        if (c1 == '*') return block_comment(lo);
        break;
    case 'r':
        if (c1 == '#' && ident_start_at(lo + 2)) return raw_ident(lo);
        if (c1 == '#' || c1 == '"') return raw_string(lo, 1, Mode::Str);
        return ident(lo);
    case 'b':
        if (c1 == '\'') return quoted(lo, 2, Mode::Byte);
        if (c1 == '"') return quoted(lo, 2, Mode::ByteStr);
        if (c1 == 'r' && (at(lo + 2) == '"' || at(lo + 2) == '#')) return raw_string(lo, 2, Mode::ByteStr);
        return ident(lo);
    case 'c':
        if (c1 == '"') return quoted(lo, 2, Mode::CStr);
        if (c1 == 'r' && (at(lo + 2) == '"' || at(lo + 2) == '#')) return raw_string(lo, 2, Mode::CStr);
        return ident(lo);
    case '\'': return lifetime_or_char(lo);
    case '"': return quoted(lo, 1, Mode::Str);
    case '(': return open(lo, Delimiter::Parenthesis);
    case '[': return open(lo, Delimiter::Bracket);
    case '{': return open(lo, Delimiter::Brace);
    case ')': return close(lo, Delimiter::Parenthesis);
    case ']': return close(lo, Delimiter::Bracket);
    case '}': return close(lo, Delimiter::Brace);
    default: break;
    }
    if (unicode::is_whitespace(c)) {
        pos_ = next;
        return ok();
    }
    if (c < 0x80 && is_digit(static_cast<char>(c))) return number(lo);
    if (c < 0x80 && is_operator_char(static_cast<char>(c))) {
        // Joint when the next token is punctuation too, with nothing between
        // (a comment counts as whitespace).
        char n1 = at(lo + 1);
        bool joint = is_operator_char(n1) && !(n1 == '/' && (at(lo + 2) == '/' || at(lo + 2) == '*'));
        out_.punct(static_cast<char>(c), joint ? Spacing::Joint : Spacing::Alone, span(lo, lo + 1));
        pos_ = lo + 1;
        return ok();
    }
    if (unicode::is_ident_start(c)) return ident(lo);
    return error(lit::cat({"unknown start of token: ", lit::describe_char(c)}), lo, next);
}

Status Lexer::line_comment(size_t lo) {
    size_t end = src_.find('\n', lo);
    if (end == npos) end = src_.size();
    pos_ = end;
    Doc style = line_style(lo);
    if (style == Doc::None) return ok();
    if (end > lo + 3 && src_[end - 1] == '\r' && end < src_.size()) --end;  // CR LF
    syntax::StrView text = src_.substr(lo + 3, end - lo - 3);
    size_t cr = text.find('\r');
    if (cr != npos) return error("bare CR not allowed in doc-comment", lo + 3 + cr, lo + 4 + cr);
    doc(lo, end, text, style);
    return ok();
}

Status Lexer::block_comment(size_t lo) {
    Doc style = block_style(lo);
    size_t end = block_end(lo);
    if (end == npos)
        return error(style == Doc::None ? "unterminated block comment" : "unterminated block doc-comment", lo, lo + 2);
    pos_ = end;
    if (style == Doc::None) return ok();
    for (size_t k = lo + 3; k < end - 2; ++k)
        if (src_[k] == '\r' && src_[k + 1] != '\n')
            return error("bare CR not allowed in block doc-comment", k, k + 1);
    Str text = normalized(src_.substr(lo + 3, end - 2 - (lo + 3)));
    doc(lo, end, text, style);
    return ok();
}

// `#[doc = "text"]` (`#![...]` for inner ones), every token spanning the comment.
void Lexer::doc(size_t lo, size_t hi, syntax::StrView text, Doc style) {
    out_.punct('#', Spacing::Alone, span(lo, hi));
    if (style == Doc::Inner) out_.punct('!', Spacing::Alone, span(lo, hi));
    size_t g = out_.open_group(Delimiter::Bracket, span(lo, hi));
    out_.ident("doc", span(lo, hi));
    out_.punct('=', Spacing::Alone, span(lo, hi));
    out_.literal(lit::cat({"\"", escape_debug(text), "\""}), span(lo, hi));
    out_.close_group(g);
}

Status Lexer::ident(size_t lo) {
    size_t end = ident_end(lo);
    syntax::StrView text = src_.substr(lo, end - lo);
    // Edition 2021 reserves `prefix#`, `prefix"..."` and `prefix'...'`.
    char f = at(end);
    if (f == '#' || f == '"' || f == '\'') return error(lit::cat({"prefix `", text, "` is unknown"}), lo, end);
    out_.ident(Str(text), span(lo, end));
    pos_ = end;
    return ok();
}

Status Lexer::raw_ident(size_t lo) {
    size_t end = ident_end(lo + 2);
    syntax::StrView word = src_.substr(lo + 2, end - lo - 2);
    if (!lit::can_be_raw(word)) return error(lit::cat({"`", word, "` cannot be a raw identifier"}), lo, end);
    out_.ident(Str(src_.substr(lo, end - lo)), span(lo, end));
    pos_ = end;
    return ok();
}

// After an opening `'` at i - 1: scans to the closing quote as rustc does,
// giving up at a `/`, a newline not followed by `'`, or the end.
bool Lexer::scan_single_quoted(size_t& i) const {
    size_t next;
    char32_t first = char_at(i, &next);
    if (i < src_.size() && first != '\\' && at(next) == '\'') {
        i = next + 1;
        return true;
    }
    while (i < src_.size()) {
        char c = src_[i];
        if (c == '\'') {
            ++i;
            return true;
        }
        if (c == '/' || (c == '\n' && at(i + 1) != '\'')) return false;
        if (c == '\\') ++i;
        char_at(i, &i);
    }
    return false;
}

Status Lexer::lifetime_or_char(size_t lo) {
    size_t i = lo + 1;
    size_t after_first;
    char32_t first = char_at(i, &after_first);
    bool lifetime = at(after_first) != '\'' && i < src_.size() &&
                    (unicode::is_ident_start(first) || (first >= '0' && first <= '9'));
    if (!lifetime) return quoted(lo, 1, Mode::Char);

    if (first == 'r' && at(i + 1) == '#' && ident_start_at(i + 2)) {
        size_t end = ident_end(i + 2);
        if (at(end) == '\'') return error("character literal may only contain one codepoint", lo, end + 1);
        syntax::StrView word = src_.substr(i + 2, end - i - 2);
        if (!lit::can_be_raw(word)) return error(lit::cat({"`", word, "` cannot be a raw lifetime"}), lo, end);
        out_.punct('\'', Spacing::Joint, span(lo, end));
        out_.ident(Str(src_.substr(i, end - i)), span(lo, end));
        pos_ = end;
        return ok();
    }

    bool starts_with_number = first >= '0' && first <= '9';
    size_t end = after_first;
    while (end < src_.size()) {
        size_t j;
        if (!unicode::is_ident_continue(char_at(end, &j))) break;
        end = j;
    }
    if (at(end) == '\'') {
        // `'ab'`: a char literal with too much in it.
        syntax::StrView body = src_.substr(lo + 1, end - lo - 1);
        if (auto p = lit::unescape(body, Mode::Char, nullptr)) return error(p->message, lo, end + 1);
    }
    if (at(end) == '#' && !starts_with_number)
        return error(lit::cat({"prefix `", src_.substr(lo, end - lo), "` is unknown"}), lo, end);
    if (starts_with_number) return error("lifetimes cannot start with a number", lo, end);
    // The proc-macro bridge gives both halves the lifetime's whole span.
    out_.punct('\'', Spacing::Joint, span(lo, end));
    out_.ident(Str(src_.substr(i, end - i)), span(lo, end));
    pos_ = end;
    return ok();
}

// A quoted literal whose opening quote ends the `prefix` bytes at `lo`.
Status Lexer::quoted(size_t lo, size_t prefix, Mode mode) {
    size_t body_lo = lo + prefix;
    size_t i = body_lo;
    bool terminated;
    if (mode == Mode::Char || mode == Mode::Byte) {
        terminated = scan_single_quoted(i);
    } else {
        terminated = false;
        while (i < src_.size()) {
            char c = src_[i++];
            if (c == '"') {
                terminated = true;
                break;
            }
            if (c == '\\' && (at(i) == '\\' || at(i) == '"')) ++i;
        }
    }
    if (!terminated) {
        const char* what = mode == Mode::Char      ? "unterminated character literal"
                           : mode == Mode::Byte    ? "unterminated byte constant"
                           : mode == Mode::Str     ? "unterminated double quote string"
                           : mode == Mode::ByteStr ? "unterminated double quote byte string"
                                                   : "unterminated C string";
        return error(what, lo, i);
    }
    syntax::StrView body = src_.substr(body_lo, i - 1 - body_lo);
    if (auto p = lit::unescape(body, mode, nullptr)) {
        if (p->lo == p->hi) return error(p->message, lo, i);
        return error(p->message, body_lo + p->lo, body_lo + p->hi);
    }
    return literal_end(lo, i);
}

// A raw string literal; the `prefix` bytes at `lo` are `r`, `br` or `cr`.
Status Lexer::raw_string(size_t lo, size_t prefix, Mode mode) {
    size_t i = lo + prefix;
    size_t hashes = 0;
    while (at(i) == '#') ++i, ++hashes;
    if (i >= src_.size() || src_[i] != '"') {
        size_t next;
        char32_t bad = char_at(i, &next);
        return error(
            lit::cat({"found invalid character; only `#` is allowed in raw string delimitation: ", lit::describe_char(bad)}),
            i, next);
    }
    size_t body_lo = ++i;
    size_t body_hi;
    for (;;) {
        size_t q = src_.find('"', i);
        if (q == npos) return error("unterminated raw string", lo, src_.size());
        i = q + 1;
        size_t n = 0;
        while (n < hashes && at(i) == '#') ++i, ++n;
        if (n == hashes) {
            body_hi = q;
            break;
        }
    }
    if (hashes > 255)
        return error(lit::cat({"too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found ",
                               to_str(hashes)}),
                     lo, i);
    if (auto p = lit::check_raw(src_.substr(body_lo, body_hi - body_lo), mode))
        return error(p->message, body_lo + p->lo, body_lo + p->hi);
    return literal_end(lo, i);
}

// Takes the suffix after a literal's closing quote and emits the literal.
Status Lexer::literal_end(size_t lo, size_t end) {
    size_t s = suffix_end(end);
    if (s == end + 1 && src_[end] == '_') return error("underscore literal suffix is not allowed", end, s);
    syntax::StrView text = src_.substr(lo, s - lo);
    out_.literal(text.find('\r') == npos ? Str(text) : normalized(text), span(lo, s));
    pos_ = s;
    return ok();
}

Status Lexer::number(size_t lo) {
    size_t i = lo + 1;
    int base = 10;
    auto eat_digits = [&](bool hex) {
        bool any = false;
        for (char c = at(i); c == '_' || is_digit(c) || (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f'); c = at(++i))
            any |= c != '_';
        return any;
    };
    bool empty_int = false;
    bool is_float = false;
    bool empty_exponent = false;
    bool more = true;  // whether a fraction or exponent may follow
    if (src_[lo] == '0') {
        char c = at(i);
        if (c == 'b' || c == 'o' || c == 'x') {
            base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
            ++i;
            empty_int = !eat_digits(base == 16);
            more = !empty_int;
        } else if (is_digit(c) || c == '_') {
            eat_digits(false);
        } else if (c != '.' && c != 'e' && c != 'E') {
            more = false;
        }
    } else {
        eat_digits(false);
    }
    auto exponent = [&] {
        ++i;
        if (at(i) == '+' || at(i) == '-') ++i;
        empty_exponent = !eat_digits(false);
    };
    if (more) {
        char c = at(i);
        // `1..2`, `1.foo()` and `1.e3` keep the `.` out of the number.
        if (c == '.' && at(i + 1) != '.' && !ident_start_at(i + 1)) {
            ++i;
            is_float = true;
            if (is_digit(at(i))) {
                eat_digits(false);
                if (at(i) == 'e' || at(i) == 'E') exponent();
            }
        } else if (c == 'e' || c == 'E') {
            is_float = true;
            exponent();
        }
    }
    size_t digits_end = i;
    size_t end = suffix_end(i);
    if (empty_int) return error("no valid digits found for number", lo, end);
    if (is_float) {
        if (empty_exponent) return error("expected at least one digit in exponent", lo, end);
        if (base != 10)
            return error(
                lit::cat({base == 16 ? "hexadecimal" : base == 8 ? "octal" : "binary", " float literal is not supported"}),
                lo, end);
    } else if (base == 2 || base == 8) {
        for (size_t k = lo + 2; k < digits_end; ++k)
            if (src_[k] != '_' && src_[k] - '0' >= base)
                return error(lit::cat({"invalid digit for a base ", to_str(static_cast<uint64_t>(base)), " literal"}), k, k + 1);
    }
    out_.literal(Str(src_.substr(lo, end - lo)), span(lo, end));
    pos_ = end;
    return ok();
}

Status Lexer::open(size_t lo, Delimiter d) {
    // The span grows to the closing delimiter when the group closes.
    open_.push_back(out_.open_group(d, span(lo, lo + 1)));
    pos_ = lo + 1;
    return ok();
}

Status Lexer::close(size_t lo, Delimiter d) {
    static const char* const names[] = {"`)`", "`}`", "`]`", ""};
    const char* name = names[static_cast<int>(d)];
    if (open_.empty()) return error(lit::cat({"unexpected closing delimiter: ", name}), lo, lo + 1);
    size_t h = open_.back();
    if (out_.toks[h].delim != d) return error(lit::cat({"mismatched closing delimiter: ", name}), lo, lo + 1);
    open_.pop_back();
    out_.close_group(h);
    if (spans_ && !out_.toks[h].span.is_call_site()) spans_->ranges[out_.toks[h].span.id - 1].hi = static_cast<uint32_t>(lo + 1);
    pos_ = lo + 1;
    return ok();
}

}  // namespace

Result<TokenStream> lex(syntax::StrView src, SpanTable* spans) { return Lexer(src, spans).run(); }

}  // namespace syntax
