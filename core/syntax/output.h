// The derive's output as it is written once, in its final form: call-site
// code as printed text, and the tokens that carry a span of the user's,
// each with its span, in the order they come. Printed call-site code is
// what the host can take in one piece (its tokens all get the call site
// anyway); a user's span needs a token of its own.
//
// Every piece of output lands in one text block: printed code, the text of
// each token, and the delimiters of each group, so that a run of call-site
// pieces is one range of that block. Who reads an Output (publishing, in
// core/abi) decides which runs cross as text and which token by token.
#pragma once

#include <cstdint>
#include "base/str_view.h"

#include "base/str.h"
#include "base/table.h"
#include "base/vec.h"
#include "token.h"

namespace syntax {

// The fewest tokens that code handed over without its tokens should hold:
// shorter code may have to cross token by token, and must then be lexed
// again.
constexpr uint32_t kMinBareCode = 8;

// What the text written so far ends in, for telling whether the next token
// needs a space before it. Call-site code is lexed again by the host, and
// rustc's lexer pays for each run of spaces as for a token, so a space goes
// only where the text would otherwise lex as other tokens: two words run
// together, a mark of `Alone` spacing against the next mark (which would
// make it joint) or against a string (`#"` is reserved), a number against
// a `.` (`1.`), a word against a quote or `#` (a literal's prefix or
// suffix).
enum class Edge : uint8_t {
    Glued,    // nothing, an opening or closing delimiter, a joint mark
    Word,     // an identifier
    Literal,  // a literal
    Mark,     // a punctuation mark of `Alone` spacing
    Spaced,   // unknown: always a space
};

namespace spacing {
// What a token's first character says of it, for the edges above: it
// continues a word, is a quote or `#` or `.`, starts another mark, or
// none of these (a delimiter).
enum Start : uint8_t { kOther, kWord, kDoubleQuote, kQuote, kPound, kDot, kMark };
constexpr Table<uint8_t, 256> start_classes() {
    Table<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) t.of[c] = kWord;
#define SYNTAX_PUNCT(c) t.of[static_cast<unsigned char>(c)] = kMark;
#include "tokens.def"
    t.of[static_cast<unsigned char>('"')] = kDoubleQuote;
    t.of[static_cast<unsigned char>('\'')] = kQuote;
    t.of[static_cast<unsigned char>('#')] = kPound;
    t.of[static_cast<unsigned char>('.')] = kDot;
    return t;
}
inline constexpr Table<uint8_t, 256> kStart = start_classes();
constexpr uint8_t bit(Start s) { return static_cast<uint8_t>(1u << s); }
constexpr uint8_t kWordNeeds = bit(kWord) | bit(kDoubleQuote) | bit(kQuote) | bit(kPound);
// For each Edge, the starts that need a space after it (a bit each).
inline constexpr uint8_t kNeeds[] = {0, kWordNeeds, kWordNeeds | bit(kDot),
                                     bit(kDoubleQuote) | bit(kQuote) | bit(kPound) | bit(kDot) | bit(kMark), 0xff};
}  // namespace spacing

// The edge a token of `kind` leaves.
inline Edge edge_after(TokenKind kind, Spacing spacing) {
    static constexpr Edge edges[4][2] = {
        {Edge::Word, Edge::Word}, {Edge::Mark, Edge::Glued}, {Edge::Literal, Edge::Literal}, {Edge::Glued, Edge::Glued}};
    return edges[static_cast<uint8_t>(kind) & 3][static_cast<uint8_t>(spacing) & 1];
}
// Whether a token starting with `next` needs a space after `before`.
inline bool space_between(Edge before, char next) {
    return spacing::kNeeds[static_cast<uint8_t>(before)] >> spacing::kStart.of[static_cast<unsigned char>(next)] & 1;
}
// Whole token trees printed as an Output writes them; returns their edge.
Edge append_code(Str& out, const Token* begin, const Token* end);

// Call-site code printed ahead of time (a template's fixed trees, a list
// the derive repeats in many places): whole token trees, all valid, as
// `append_code` prints them.
struct Code {
    syntax::StrView text;
    uint32_t count = 0;       // the tokens it holds, group headers included
    uint8_t joint_tail = 0;   // how many joint punctuation marks end it
    Edge edge = Edge::Spaced; // what its last token leaves for the next
    // Its `count` tokens, living as long as the process, or null (then
    // `count` should be at least kMinBareCode).
    const Token* tokens = nullptr;
};

class Output;

// Output written where it is used (a template's interpolation, the names a
// printer inserts), by a function of the caller's: what a wide struct's
// impls list is written straight into its place.
class Writer {
public:
    template <class F>
    explicit Writer(const F& write)
        : context_(&write), write_([](const void* c, Output& out) { (*static_cast<const F*>(c))(out); }) {}
    void operator()(Output& out) const { write_(context_, out); }

private:
    const void* context_;
    void (*write_)(const void*, Output&);
};

class Output {
public:
    enum class PieceKind : uint8_t { Code, Token, Group };
    // One piece of output. A group's pieces follow its own, `inner` of them.
    struct Piece {
        uint32_t at = 0;      // where its text starts (a group's: its opening delimiter)
        uint32_t size = 0;    // its text's bytes (a group's: up to its closing delimiter)
        uint32_t tokens = 0;  // the tokens it holds (a group's: its own and those inside)
        uint32_t inner = 0;   // Group: the pieces inside it
        Span span;            // Token, Group
        PieceKind kind = PieceKind::Code;
        TokenKind token = TokenKind::Ident;  // Token: Ident, Punct or Literal
        uint8_t style = 0;    // Token: its Spacing; Group: its Delimiter; Code: its joint tail
        // Whether printed text tells all of it: code, a token at the call
        // site, a group at the call site in visible delimiters with only
        // plain pieces inside (settled when it closes).
        bool plain = true;
        const Token* spelled = nullptr;  // Code: its tokens, or null

        bool is_group() const { return kind == PieceKind::Group; }
        bool is_token() const { return kind == PieceKind::Token; }
        bool joint() const { return kind == PieceKind::Token && static_cast<Spacing>(style) == Spacing::Joint; }
        Delimiter delim() const { return static_cast<Delimiter>(style); }
        // Index just past this piece and the pieces inside it.
        size_t end(size_t self) const { return self + 1 + (is_group() ? inner : 0); }
    };

    bool empty() const { return pieces_.empty(); }
    // What the text written so far leaves for the next token.
    Edge edge() const { return edge_; }
    syntax::StrView text() const { return syntax::StrView(text_.data(), text_.size()); }
    const Vec<Piece>& pieces() const { return pieces_; }
    syntax::StrView text_of(const Piece& p) const { return syntax::StrView(text_.data() + p.at, p.size); }

    // Printed call-site code.
    void code(const Code& c);
    // A token; a call-site one is printed, one with a span of the user's
    // kept as it is.
    void token(TokenKind kind, syntax::StrView text, Spacing spacing, Span span);
    void ident(syntax::StrView text, Span span = Span::call_site()) { token(TokenKind::Ident, text, Spacing::Alone, span); }
    void punct(char c, Spacing spacing = Spacing::Alone, Span span = Span::call_site()) {
        token(TokenKind::Punct, syntax::StrView(&c, 1), spacing, span);
    }
    // Punctuation written as several characters: all but the last joint.
    void puncts(syntax::StrView chars, Span span = Span::call_site());
    void literal(syntax::StrView text, Span span = Span::call_site()) { token(TokenKind::Literal, text, Spacing::Alone, span); }
    void string_literal(syntax::StrView value, Span span = Span::call_site());
    // Opens a group; returns the handle to pass to close_group.
    size_t open_group(Delimiter d, Span span = Span::call_site());
    void close_group(size_t handle);
    void group(Delimiter d, const TokenStream& inner, Span span = Span::call_site());
    void append(const TokenStream& ts) { append(ts.toks.data(), ts.toks.data() + ts.toks.size()); }
    // Whole token trees; a group cut short by `end` closes there.
    void append(const Token* begin, const Token* end);
    void append(const Output& other);
    void append(const Writer& write) { write(*this); }
    // Pieces [begin, end) of `other`, whole trees.
    void append(const Output& other, size_t begin, size_t end);
    void reserve(size_t pieces, size_t text_bytes);

private:
    // Writes `s` after what came before, with a space between them where
    // `edge_` asks for one. Returns where `s` starts.
    uint32_t put(syntax::StrView s);
    void mark_unplain() { last_unplain_ = pieces_.size(); }
    // Pieces [begin, end) of `other`, their text moved by `shift` bytes.
    void copy_pieces(const Output& other, size_t begin, size_t end, uint32_t shift);

    Str text_;
    Vec<Piece> pieces_;
    // One past the last piece that is not plain (0: none), so that a group
    // closing knows whether one is inside it.
    size_t last_unplain_ = 0;
    uint32_t tokens_ = 0;  // tokens written so far
    Edge edge_ = Edge::Glued;
};

}  // namespace syntax
