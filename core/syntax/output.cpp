#include "output.h"

#include <cstring>

#include "base/order.h"

namespace syntax {

namespace {

// `n` bytes from `s` to `w`; short ones (nearly every token's) in two moves
// that may overlap, without a call.
[[gnu::always_inline]] inline void copy_bytes(char* w, const char* s, size_t n) {
    if (n > 16) {
        std::memcpy(w, s, n);
    } else if (n >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, s, 8);
        std::memcpy(&tail, s + n - 8, 8);
        std::memcpy(w, &head, 8);
        std::memcpy(w + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + n - 4, 4);
        std::memcpy(w, &head, 4);
        std::memcpy(w + n - 4, &tail, 4);
    } else {
        for (size_t i = 0; i < n; ++i) w[i] = s[i];
    }
}

}  // namespace

Edge append_code(Str& out, const Token* begin, const Token* end) {
    Output code;
    code.append(begin, end);
    out += code.text();
    return code.edge();
}

// Inlined into the writers below, which the expansion calls per token.
[[gnu::always_inline]] inline uint32_t Output::put(syntax::StrView s) {
    const bool space = !s.empty() && space_between(edge_, s[0]);
    // (Str keeps its size within 32 bits, and raises past that.)
    char* w = text_.extend(s.size() + space);
    if (space) *w++ = ' ';
    copy_bytes(w, s.data(), s.size());
    return static_cast<uint32_t>(w - text_.data());
}

void Output::code(const Code& c) {
    if (c.count == 0) return;
    Piece& p = pieces_.emplace_back();
    p.at = put(c.text);
    p.size = static_cast<uint32_t>(c.text.size());
    p.tokens = c.count;
    p.style = c.joint_tail;
    p.spelled = c.tokens;
    tokens_ += c.count;
    edge_ = c.joint_tail > 0 ? Edge::Glued : c.edge;
}

void Output::token(TokenKind kind, syntax::StrView text, Spacing spacing, Span span) {
    // A text viewing this very block is copied first: growing it frees it.
    const auto from = reinterpret_cast<uintptr_t>(text.data()), block = reinterpret_cast<uintptr_t>(text_.data());
    if (from - block < text_.size()) return token(kind, Str(text), spacing, span);
    const uint32_t at = put(text);
    const bool plain = span.is_call_site();
    pieces_.push_back(Piece{at, static_cast<uint32_t>(text.size()), 1, 0, span, PieceKind::Token, kind,
                            static_cast<uint8_t>(spacing), plain, nullptr});
    if (!plain) mark_unplain();
    ++tokens_;
    edge_ = edge_after(kind, spacing);
}

void Output::puncts(syntax::StrView chars, Span span) {
    for (size_t i = 0; i < chars.size(); ++i) punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void Output::string_literal(syntax::StrView value, Span span) { literal(quote_string(value), span); }

size_t Output::open_group(Delimiter d, Span span) {
    static constexpr char open[] = {'(', '{', '[', 0};
    const char c = open[static_cast<int>(d)];
    // Invisible delimiters print nothing, and leave the spacing as it was.
    const uint32_t at = c ? put(syntax::StrView(&c, 1)) : static_cast<uint32_t>(text_.size());
    Piece& p = pieces_.emplace_back();
    p.at = at;
    p.tokens = tokens_;  // until it closes: the tokens before it
    p.span = span;
    p.kind = PieceKind::Group;
    p.style = static_cast<uint8_t>(d);
    // Text gives every group the call site, and has no invisible delimiters.
    p.plain = span.is_call_site() && d != Delimiter::None;
    if (!p.plain) mark_unplain();
    ++tokens_;
    if (c) edge_ = Edge::Glued;
    return pieces_.size() - 1;
}

void Output::close_group(size_t handle) {
    static constexpr char close[] = {')', '}', ']', 0};
    Piece& p = pieces_[handle];
    if (const char c = close[p.style]) {
        edge_ = Edge::Glued;  // no space before the closing delimiter, nor after it
        put(syntax::StrView(&c, 1));
    }
    p.size = static_cast<uint32_t>(text_.size()) - p.at;
    p.tokens = tokens_ - p.tokens;
    p.inner = static_cast<uint32_t>(pieces_.size() - handle - 1);
    if (last_unplain_ > handle + 1) p.plain = false;
}

void Output::group(Delimiter d, const TokenStream& inner, Span span) {
    size_t h = open_group(d, span);
    append(inner);
    close_group(h);
}

void Output::append(const Token* begin, const Token* end) {
    // Group ends still open, innermost last: where each ends, and its handle.
    Vec<std::pair<const Token*, size_t>> open;
    for (const Token* t = begin;; ++t) {
        while (!open.empty() && (t >= open.back().first || t >= end)) {
            close_group(open.back().second);
            open.pop_back();
        }
        if (t >= end) break;
        if (t->is_group())
            open.push_back({t + 1 + min_of<size_t>(t->len, static_cast<size_t>(end - t - 1)), open_group(t->delim, t->span)});
        else
            token(t->kind, t->text.view(), t->spacing, t->span);
    }
}

void Output::append(const Output& other) {
    if (other.empty()) return;
    const size_t first = pieces_.size();
    copy_pieces(other, 0, other.pieces_.size(), put(other.text()));
    if (other.last_unplain_) last_unplain_ = first + other.last_unplain_;
    tokens_ += other.tokens_;
    if (!other.text_.empty()) edge_ = other.edge_;
}

void Output::append(const Output& other, size_t begin, size_t end) {
    end = min_of(end, other.pieces_.size());
    if (begin >= end) return;
    // Its trees: their text, their tokens, and what the last leaves for
    // the text after it (code of its own: a space, to be safe).
    uint32_t text_end = 0, tokens = 0;
    size_t last = begin;
    for (size_t i = begin; i < end; i = other.pieces_[i].end(i)) {
        const Piece& p = other.pieces_[i];
        text_end = p.at + p.size;
        tokens += p.tokens;
        last = i;
    }
    const Piece& p = other.pieces_[last];
    Edge edge = p.is_group() ? (p.delim() == Delimiter::None ? Edge::Spaced : Edge::Glued)
                : p.is_token() ? edge_after(p.token, static_cast<Spacing>(p.style))
                               : (p.style > 0 ? Edge::Glued : Edge::Spaced);
    const uint32_t from = other.pieces_[begin].at;
    const size_t first = pieces_.size();
    copy_pieces(other, begin, end, put(syntax::StrView(other.text_.data() + from, text_end - from)) - from);
    for (size_t i = end; i-- > begin;)
        if (!other.pieces_[i].plain) {
            last_unplain_ = first + (i - begin) + 1;
            break;
        }
    tokens_ += tokens;
    if (text_end > from) edge_ = edge;
}

void Output::copy_pieces(const Output& other, size_t begin, size_t end, uint32_t shift) {
    const size_t first = pieces_.size();
    pieces_.insert(pieces_.end(), other.pieces_.data() + begin, other.pieces_.data() + end);
    // (Modulo 2^32: the text moves back as often as forward.)
    for (size_t i = first; i < pieces_.size(); ++i) pieces_[i].at += shift;
}

void Output::reserve(size_t pieces, size_t text_bytes) {
    pieces_.reserve(pieces);
    text_.reserve(text_bytes);
}

}  // namespace syntax
