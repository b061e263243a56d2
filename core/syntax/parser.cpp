/*
 * Walks a flat token buffer one token tree at a time. Lookahead turns a count of trees into a
 * buffer index through `index_of`, which passes over invisible group headers, and the `is_*` tests
 * build on it without moving the cursor. The `expect_*`, `eat_*` and `parse_*` calls test first
 * and move only on a match, so after a failure the cursor still stands at the token that the error
 * describes. Entering a group yields a second parser over the same buffer.
 */
#include "parser.h"

#include "base/order.h"
#include "base/table.h"

namespace syntax {

namespace {
constexpr syntax::StrView kKeywords[] = {
#define SYNTAX_KEYWORD(word) word,
#include "tokens.def"
};

// Bit n of kLengths[c]: some keyword of n bytes starts with `c`. Nearly
// every identifier a parse meets (field names, types) fails this test, so
// the list is only walked for likely keywords.
constexpr Table<uint16_t, 128> kLengths = [] {
    // One bit per length in 16 bits, which is why `is_keyword` turns away words over 15 bytes
    // before it shifts. A five-byte keyword sets bit 5 in the entry of its first byte.
    Table<uint16_t, 128> table{};
    for (syntax::StrView k : kKeywords) table[static_cast<unsigned char>(k[0])] |= static_cast<uint16_t>(1u << k.size());
    return table;
}();
}  // namespace

bool is_keyword(syntax::StrView text) {
    if (text.empty() || text.size() > 15) return false;
    auto first = static_cast<unsigned char>(text[0]);
    // The table has 128 entries, so a first byte outside ASCII must be refused before it is used
    // as an index.
    if (first >= 128 || !(kLengths[first] >> text.size() & 1)) return false;
    for (syntax::StrView k : kKeywords)
        if (k == text) return true;
    return false;
}

namespace {
// Built with append: g++ 12 misreads `"..." + str` under -Werror=restrict.
Str quoted(const char* prefix, syntax::StrView text) {
    Str out(prefix);
    out += '`';
    out += text;
    out += '`';
    return out;
}
}  // namespace

// Null stands for the end of input, as `peek` returns it, so callers can pass its result straight
// on.
Str describe(const Token* t) {
    if (!t) return "end of input";
    switch (t->kind) {
    case TokenKind::Ident: return quoted(is_keyword(t->text) ? "keyword " : "identifier ", t->text);
    case TokenKind::Punct: return quoted("", t->text);
    case TokenKind::Literal: return quoted("literal ", t->text);
    case TokenKind::Group:
        switch (t->delim) {
        case Delimiter::Parenthesis: return "`(`";
        case Delimiter::Brace: return "`{`";
        case Delimiter::Bracket: return "`[`";
        case Delimiter::None: return "macro fragment";
        }
    }
    return "token";
}

Parser Parser::over(const TokenStream& ts) {
    return over(Buffer::make(ts.toks));
}

Parser Parser::over(Buffer buf) {
    // The size must be read before `buf` is moved into the parser.
    auto n = static_cast<uint32_t>(buf->size());
    return Parser(std::move(buf), 0, n, Span::call_site());
}

Parser Parser::over(const Tokens& t, Span end_span) {
    // A view without a buffer holds no tokens and is parsed as an empty stream.
    if (!t.buf) return over(TokenStream{});
    return Parser(t.buf, t.begin, t.end, end_span);
}

uint32_t Parser::skip_headers(uint32_t i) const {
    while (i < end_ && (*buf_)[i].is_group(Delimiter::None)) ++i;
    return i;
}

bool Parser::at_end() const { return skip_headers(pos_) >= end_; }

uint32_t Parser::index_of(size_t n) const {
    uint32_t i = skip_headers(pos_);
    // Steps over whole trees, not tokens. In `f (a b) c`, stored as f=0, group=1, a=2, b=3, c=4,
    // `index_of(2)` goes from 0 to 1 and then past the group to 4. Running out of trees gives an
    // index of at least `end_`, which callers must check.
    for (size_t k = 0; k < n && i < end_; ++k) i = skip_headers(static_cast<uint32_t>((*buf_)[i].tree_end(i)));
    return i;
}

const Token* Parser::peek(size_t n) const {
    uint32_t i = index_of(n);
    return i < end_ ? &(*buf_)[i] : nullptr;
}

bool Parser::is_ident(syntax::StrView text, size_t n) const {
    const Token* t = peek(n);
    return t && t->is_ident(text);
}

bool Parser::is_plain_ident(size_t n) const {
    const Token* t = peek(n);
    return t && t->is_ident() && !is_keyword(t->text);
}

bool Parser::is_punct(syntax::StrView op, size_t n) const {
    uint32_t i = index_of(n);
    for (size_t k = 0; k < op.size(); ++k) {
        // Joint punctuation is never split across a fragment boundary.
        if (i >= end_) return false;
        const Token& t = (*buf_)[i];
        if (!t.is_punct(op[k])) return false;
        // Only the characters before the last must be joint, so this also matches the start of a
        // longer operator: `.` followed by `.` succeeds at `..=`.
        if (k + 1 < op.size() && !t.joint()) return false;
        ++i;
    }
    return true;
}

bool Parser::is_lifetime(size_t n) const {
    uint32_t i = index_of(n);
    // Both tokens must be neighbours in the buffer; an invisible header between the quote and the
    // name makes this fail.
    return i + 1 < end_ && (*buf_)[i].is_punct('\'') && (*buf_)[i].joint() && (*buf_)[i + 1].is_ident();
}

bool Parser::is_group(Delimiter d, size_t n) const {
    const Token* t = peek(n);
    return t && t->is_group(d);
}

bool Parser::is_literal(size_t n) const {
    const Token* t = peek(n);
    return t && t->is_literal();
}

uint32_t Parser::bump() {
    uint32_t i = skip_headers(pos_);
    if (i >= end_) {
        // Also passes trailing invisible headers, so bumping at the end is harmless and may be
        // repeated.
        pos_ = end_;
        return end_;
    }
    pos_ = static_cast<uint32_t>((*buf_)[i].tree_end(i));
    return i;
}

Span Parser::bump_punct(syntax::StrView op) {
    uint32_t first = skip_headers(pos_);
    Span s = first < end_ ? (*buf_)[first].span : end_span_;
    // Checks nothing itself: the caller must have matched `op` already, since each character
    // simply moves one tree on.
    for (size_t k = 0; k < op.size(); ++k) bump();
    return s;
}

Result<Span> Parser::expect_punct(syntax::StrView op) {
    if (!is_punct(op)) return expected(quoted("", Str(op)));
    return bump_punct(op);
}

Result<Span> Parser::expect_keyword(syntax::StrView kw) {
    if (!is_ident(kw)) return expected(quoted("", Str(kw)));
    Span s = peek()->span;
    bump();
    return s;
}

Result<Ident> Parser::parse_ident() {
    const Token* t = peek();
    if (!t || !t->is_ident() || is_keyword(t->text)) return expected("identifier");
    Ident id{t->text.str(), t->span};
    bump();
    return id;
}

Result<Ident> Parser::parse_any_ident() {
    const Token* t = peek();
    if (!t || !t->is_ident()) return expected("identifier");
    Ident id{t->text.str(), t->span};
    bump();
    return id;
}

Result<Lifetime> Parser::parse_lifetime() {
    if (!is_lifetime()) return expected("lifetime");
    uint32_t i = skip_headers(pos_);
    Lifetime l{(*buf_)[i].span, Ident{(*buf_)[i + 1].text.str(), (*buf_)[i + 1].span}};
    pos_ = i + 2;
    return l;
}

bool Parser::eat_punct(syntax::StrView op) {
    if (!is_punct(op)) return false;
    bump_punct(op);
    return true;
}

bool Parser::eat_keyword(syntax::StrView kw) {
    if (!is_ident(kw)) return false;
    bump();
    return true;
}

Parser Parser::enter_group() {
    uint32_t i = skip_headers(pos_);
    const Token& g = (*buf_)[i];
    // The outer cursor moves past the whole group at once, whatever the inner parser goes on to
    // read. The inner one inherits the depth, so nesting keeps counting through groups, and takes
    // the group's span as its end span, so an error at its end points at the group.
    pos_ = static_cast<uint32_t>(g.tree_end(i));
    return Parser(buf_, i + 1, i + 1 + g.len, g.span, depth_);
}

Span Parser::span() const {
    const Token* t = peek();
    return t ? t->span : end_span_;
}

Tokens Parser::since(uint32_t from) const {
    Tokens t;
    t.buf = buf_;
    t.begin = from;
    // A `from` beyond the cursor gives an empty view instead of one that ends before it begins.
    t.end = max_of(from, pos_);
    return t;
}

Error Parser::expected(syntax::StrView what) const {
    Str message = "expected ";
    message += what;
    message += ", found ";
    message += describe(peek());
    return Error(std::move(message), span());
}

Status Parser::finish() const {
    if (!at_end()) return Error("unexpected token", span());
    return ok();
}

}  // namespace syntax
