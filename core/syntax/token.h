// Token model: token trees as a Rust procedural macro sees them, stored flat.
//
// A stream is one vector. A group is a header token followed by its `len`
// inner tokens (nested groups included), so cursors are plain indices and
// skipping a group is one addition. Concatenating streams keeps every group
// valid because lengths are relative.
#pragma once

#include <cstdint>
#include <cstring>
#include "base/str_view.h"

#include "base/optional.h"
#include "base/str.h"
#include "base/vec.h"

namespace syntax {

// A span is a handle the host gives meaning to: 0 is the macro call site,
// any other value indexes the host's table of input spans (rustc spans for
// the proc-macro host, source ranges for the CLI).
struct Span {
    uint32_t id = 0;
    static constexpr Span call_site() { return Span{0}; }
    bool is_call_site() const { return id == 0; }
    friend bool operator==(Span a, Span b) { return a.id == b.id; }
};

enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

// The text of a token: up to 12 bytes inline (nearly every identifier and
// every punctuation mark), longer texts in a heap block the text owns. It
// keeps a token at 24 bytes, half of what a string member costs; the
// output of a wide struct is hundreds of thousands of tokens.
class TokenText {
public:
    static constexpr size_t kInline = 12;

    TokenText() = default;
    TokenText(syntax::StrView s) { set(s); }
    TokenText(const char* s) : TokenText(syntax::StrView(s)) {}
    TokenText(const Str& s) : TokenText(syntax::StrView(s)) {}
    explicit TokenText(char c) : size_(1) { bytes_[0] = c; }
    TokenText(const TokenText& o) {
        if (o.is_heap())
            set(o.view());
        else
            copy_bytes(o);
    }
    TokenText(TokenText&& o) noexcept {
        copy_bytes(o);
        o.clear_bytes();
    }
    TokenText& operator=(const TokenText& o) {
        if (this != &o) *this = TokenText(o);
        return *this;
    }
    TokenText& operator=(TokenText&& o) noexcept {
        if (this != &o) {
            release();
            copy_bytes(o);
            o.clear_bytes();
        }
        return *this;
    }
    TokenText& operator=(syntax::StrView s) { return *this = TokenText(s); }
    TokenText& operator=(const Str& s) { return *this = TokenText(syntax::StrView(s)); }
    TokenText& operator=(const char* s) { return *this = TokenText(syntax::StrView(s)); }
    ~TokenText() {
        if (is_heap()) delete[] heap_ptr();
    }

    const char* data() const { return is_heap() ? heap_ptr() : bytes_; }
    size_t size() const { return is_heap() ? heap_size() : size_; }
    bool empty() const { return size_ == 0; }
    char operator[](size_t i) const { return data()[i]; }
    char front() const { return data()[0]; }
    char back() const { return data()[size() - 1]; }
    syntax::StrView view() const { return syntax::StrView(data(), size()); }
    // Copies the text to `out` and returns its size. An inline text is
    // copied with all kInline bytes, in one fixed-size move: `out` needs
    // room for max(size(), kInline) bytes.
    size_t copy_to(char* out) const {
        if (is_heap()) {
            std::memcpy(out, heap_ptr(), heap_size());
            return heap_size();
        }
        std::memcpy(out, bytes_, kInline);
        return size_;
    }
    // For a text whose bytes were copied from another's: gives it a heap
    // block of its own, as a copy would have (see ByteCopy<Token>).
    void own_block() {
        if (!is_heap()) return;
        syntax::StrView shared = view();
        clear_bytes();
        set(shared);
    }
    // Equal texts hash equal: inline bytes past the text are always zero
    // (every text starts zeroed, and a moved-from one is zeroed again).
    uint64_t hash() const {
        if (is_heap()) return heap_hash();
        uint64_t head;
        uint32_t tail;
        std::memcpy(&head, bytes_, sizeof head);
        std::memcpy(&tail, bytes_ + sizeof head, sizeof tail);
        uint64_t h = head * 0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(tail) << 8 | size_) * 0xc2b2ae3d27d4eb4fULL;
        return h ^ (h >> 29);
    }
    Str str() const { return Str(view()); }
    syntax::StrView substr(size_t pos, size_t n = syntax::StrView::npos) const { return view().substr(pos, n); }
    size_t find(syntax::StrView s, size_t pos = 0) const { return view().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return view().find(c, pos); }
    size_t rfind(syntax::StrView s, size_t pos = syntax::StrView::npos) const { return view().rfind(s, pos); }

    friend bool operator==(const TokenText& a, const TokenText& b) { return a.view() == b.view(); }
    friend bool operator!=(const TokenText& a, const TokenText& b) { return a.view() != b.view(); }
    friend bool operator==(const TokenText& a, syntax::StrView b) { return a.view() == b; }
    friend bool operator!=(const TokenText& a, syntax::StrView b) { return a.view() != b; }
    friend bool operator==(syntax::StrView a, const TokenText& b) { return a == b.view(); }
    friend bool operator!=(syntax::StrView a, const TokenText& b) { return a != b.view(); }
    friend bool operator==(const TokenText& a, const char* b) { return a.view() == b; }
    friend bool operator!=(const TokenText& a, const char* b) { return a.view() != b; }
    friend bool operator==(const TokenText& a, const Str& b) { return a.view() == b; }
    friend bool operator!=(const TokenText& a, const Str& b) { return a.view() != b; }
    friend bool operator==(const Str& a, const TokenText& b) { return a == b.view(); }
    friend bool operator!=(const Str& a, const TokenText& b) { return a != b.view(); }

    friend Str operator+(Str a, const TokenText& b) { return a.append(b.data(), b.size()); }
    friend Str operator+(const TokenText& a, syntax::StrView b) { return a.str().append(b); }
    friend Str operator+(const char* a, const TokenText& b) { return Str(a).append(b.data(), b.size()); }

private:
    static constexpr uint8_t kHeap = 0xFF;
    bool is_heap() const { return size_ == kHeap; }
    // Heap form: the pointer and the size stored in the inline bytes.
    const char* heap_ptr() const {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    size_t heap_size() const {
        uint32_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    void copy_bytes(const TokenText& o) {
        std::memcpy(bytes_, o.bytes_, sizeof bytes_);
        size_ = o.size_;
    }
    void set(syntax::StrView s);  // token.cpp: the heap path
    uint64_t heap_hash() const;    // token.cpp
    void clear_bytes() {
        std::memset(bytes_, 0, sizeof bytes_);
        size_ = 0;
    }
    void release() {
        if (is_heap()) delete[] heap_ptr();
        size_ = 0;
    }

    static_assert(sizeof(char*) + sizeof(uint32_t) <= kInline, "heap form must fit the inline bytes");
    char bytes_[kInline] = {};
    uint8_t size_ = 0;  // inline length, or kHeap
};

struct Token {
    TokenText text;                     // Ident (with r#), Punct (one char), Literal (as written)
    TokenKind kind = TokenKind::Ident;
    Delimiter delim = Delimiter::None;  // Group only
    Spacing spacing = Spacing::Alone;   // Punct only
    Span span;
    uint32_t len = 0;                   // Group only: number of inner tokens

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_ident(syntax::StrView s) const { return kind == TokenKind::Ident && text == s; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_group() const { return kind == TokenKind::Group; }
    bool is_group(Delimiter d) const { return kind == TokenKind::Group && delim == d; }
    bool joint() const { return spacing == Spacing::Joint; }
    // Index just past this token tree, given its own index.
    size_t tree_end(size_t self) const { return self + 1 + (is_group() ? len : 0); }
};

// Tokens move and copy as their bytes (a heap text is the only block one
// owns): streams are copied and grown token by token in every generator.
template <>
struct Relocatable<Token> : std::true_type {};
template <>
struct ByteCopy<Token> {
    static constexpr bool value = true;
    static void mend(Token& copy) { copy.text.own_block(); }
};

// A flat token stream with builders for the common token kinds.
struct TokenStream {
    // Out of line (token.cpp), so that the many temporary streams of the
    // generators do not each inline the destruction of their tokens.
    TokenStream();
    TokenStream(const TokenStream&);
    TokenStream(TokenStream&&) noexcept;
    TokenStream& operator=(const TokenStream&);
    TokenStream& operator=(TokenStream&&) noexcept;
    ~TokenStream();

    Vec<Token> toks;

    bool empty() const { return toks.empty(); }
    size_t size() const { return toks.size(); }

    void ident(syntax::StrView text, Span span = Span::call_site());
    void punct(char c, Spacing spacing = Spacing::Alone, Span span = Span::call_site());
    // Punctuation written as several characters ("::", "->", "=>"): all
    // but the last are joint.
    void puncts(syntax::StrView chars, Span span = Span::call_site());
    void literal(syntax::StrView text, Span span = Span::call_site());
    // A string literal whose value is `value` (quoted and escaped here).
    void string_literal(syntax::StrView value, Span span = Span::call_site());
    // A lifetime `'name` (a joint quote followed by the identifier).
    void lifetime(syntax::StrView name, Span span = Span::call_site());
    // Opens a group; returns the handle to pass to close_group.
    size_t open_group(Delimiter d, Span span = Span::call_site());
    void close_group(size_t handle);
    void append(const TokenStream& other);
    void append(const Token* begin, const Token* end);
    // A whole group holding `inner`.
    void group(Delimiter d, const TokenStream& inner, Span span = Span::call_site());
};

// Quotes and escapes `value` as a Rust string literal.
Str quote_string(syntax::StrView value);

// Literal classification and values.
enum class LitKind : uint8_t { Int, Float, Char, Byte, Str, ByteStr, CStr, Bool, Other };
LitKind literal_kind(syntax::StrView text);
// The value of a plain or raw string literal (escapes resolved, quotes and
// suffix removed); nothing for any other literal.
syntax::Optional<Str> string_literal_value(syntax::StrView text);

// Text display of tokens, as a Rust token stream prints: trees separated by
// one space, no space after joint punctuation.
Str to_text(const Token* begin, const Token* end);
// The same, appended to `out`.
void append_text(Str& out, const Token* begin, const Token* end);
inline Str to_text(const TokenStream& ts) { return to_text(ts.toks.data(), ts.toks.data() + ts.toks.size()); }

// True when `text` is a valid identifier as the host can create it
// (a keyword, `_`-prefixed, Unicode XID, or `r#` + a non-reserved word).
bool is_valid_ident(syntax::StrView text);

}  // namespace syntax
