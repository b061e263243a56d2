// Token model: token trees as a Rust procedural macro sees them, stored flat.
//
// A stream is one vector. A group is a header token followed by its `len`
// inner tokens (nested groups included), so cursors are plain indices and
// skipping a group is one addition. Concatenating streams keeps every group
// valid because lengths are relative.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

struct Token {
    TokenKind kind = TokenKind::Ident;
    Delimiter delim = Delimiter::None;  // Group only
    Spacing spacing = Spacing::Alone;   // Punct only
    Span span;
    uint32_t len = 0;                   // Group only: number of inner tokens
    std::string text;                   // Ident (with r#), Punct (one char), Literal (as written)

    bool is_ident() const { return kind == TokenKind::Ident; }
    bool is_ident(std::string_view s) const { return kind == TokenKind::Ident && text == s; }
    bool is_punct() const { return kind == TokenKind::Punct; }
    bool is_punct(char c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool is_literal() const { return kind == TokenKind::Literal; }
    bool is_group() const { return kind == TokenKind::Group; }
    bool is_group(Delimiter d) const { return kind == TokenKind::Group && delim == d; }
    bool joint() const { return spacing == Spacing::Joint; }
    // Index just past this token tree, given its own index.
    size_t tree_end(size_t self) const { return self + 1 + (is_group() ? len : 0); }
};

// A flat token stream with builders for the common token kinds.
struct TokenStream {
    std::vector<Token> toks;

    bool empty() const { return toks.empty(); }
    size_t size() const { return toks.size(); }

    void ident(std::string text, Span span = Span::call_site());
    void punct(char c, Spacing spacing = Spacing::Alone, Span span = Span::call_site());
    // Punctuation written as several characters ("::", "->", "=>"): all
    // but the last are joint.
    void puncts(std::string_view chars, Span span = Span::call_site());
    void literal(std::string text, Span span = Span::call_site());
    // A string literal whose value is `value` (quoted and escaped here).
    void string_literal(std::string_view value, Span span = Span::call_site());
    // A lifetime `'name` (a joint quote followed by the identifier).
    void lifetime(std::string_view name, Span span = Span::call_site());
    // Opens a group; returns the handle to pass to close_group.
    size_t open_group(Delimiter d, Span span = Span::call_site());
    void close_group(size_t handle);
    void append(const TokenStream& other);
    void append(const Token* begin, const Token* end);
    // A whole group holding `inner`.
    void group(Delimiter d, const TokenStream& inner, Span span = Span::call_site());
};

// Quotes and escapes `value` as a Rust string literal.
std::string quote_string(std::string_view value);

// Literal classification and values.
enum class LitKind : uint8_t { Int, Float, Char, Byte, Str, ByteStr, CStr, Bool, Other };
LitKind literal_kind(std::string_view text);
// The value of a plain or raw string literal (escapes resolved, quotes and
// suffix removed); nothing for any other literal.
std::optional<std::string> string_literal_value(std::string_view text);

// Text display of tokens, as a Rust token stream prints: trees separated by
// one space, no space after joint punctuation.
std::string to_text(const Token* begin, const Token* end);
inline std::string to_text(const TokenStream& ts) { return to_text(ts.toks.data(), ts.toks.data() + ts.toks.size()); }

// True when `text` is a valid identifier as the host can create it
// (a keyword, `_`-prefixed, Unicode XID, or `r#` + a non-reserved word).
bool is_valid_ident(std::string_view text);

}  // namespace syntax
