#include "token.h"

#include <cstdio>

#include "base/order.h"
#include "base/raise.h"

namespace syntax {

void TokenText::set(syntax::StrView s) {
    if (s.size() <= kInline) {
        std::memcpy(bytes_, s.data(), s.size());
        size_ = static_cast<uint8_t>(s.size());
        return;
    }
    // The heap form stores a 32-bit size; the C ABI's entry turns this
    // into an internal error naming it.
    if (s.size() > UINT32_MAX) raise_failure("token text too long");
    char* p = new char[s.size()];
    std::memcpy(p, s.data(), s.size());
    uint32_t n = static_cast<uint32_t>(s.size());
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    size_ = kHeap;
}

// Long texts: the length and the first and last eight bytes.
uint64_t TokenText::heap_hash() const {
    const char* p = heap_ptr();
    size_t n = heap_size();
    uint64_t head, tail;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + n - sizeof tail, sizeof tail);
    uint64_t h = head * 0x9e3779b97f4a7c15ULL ^ (tail + n) * 0xc2b2ae3d27d4eb4fULL;
    return h ^ (h >> 29);
}

TokenStream::TokenStream() = default;
TokenStream::TokenStream(const TokenStream&) = default;
TokenStream::TokenStream(TokenStream&&) noexcept = default;
TokenStream& TokenStream::operator=(const TokenStream&) = default;
TokenStream& TokenStream::operator=(TokenStream&&) noexcept = default;
TokenStream::~TokenStream() = default;

// Tokens are built in place: these are the hottest paths of an expansion.
// `text` may view a token of this very stream, which growing the vector
// would free: it is copied first.
void TokenStream::ident(syntax::StrView text, Span span) {
    TokenText copy(text);
    Token& t = toks.emplace_back();
    t.span = span;
    t.text = std::move(copy);
}

void TokenStream::punct(char c, Spacing spacing, Span span) {
    Token& t = toks.emplace_back();
    t.kind = TokenKind::Punct;
    t.spacing = spacing;
    t.span = span;
    t.text = TokenText(c);
}

void TokenStream::puncts(syntax::StrView chars, Span span) {
    for (size_t i = 0; i < chars.size(); ++i)
        punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

namespace {
// A new token of `kind` and `text` at the end, for the builders less hot
// than ident(), whose way it shares.
void push_with_text(Vec<Token>& toks, TokenKind kind, syntax::StrView text, Span span) {
    TokenText copy(text);  // as in ident()
    Token& t = toks.emplace_back();
    t.kind = kind;
    t.span = span;
    t.text = std::move(copy);
}
}  // namespace

void TokenStream::literal(syntax::StrView text, Span span) { push_with_text(toks, TokenKind::Literal, text, span); }

void TokenStream::string_literal(syntax::StrView value, Span span) { literal(quote_string(value), span); }

void TokenStream::lifetime(syntax::StrView name, Span span) {
    punct('\'', Spacing::Joint, span);
    ident(name, span);
}

size_t TokenStream::open_group(Delimiter d, Span span) {
    Token& t = toks.emplace_back();
    t.kind = TokenKind::Group;
    t.delim = d;
    t.span = span;
    return toks.size() - 1;
}

void TokenStream::close_group(size_t handle) { toks[handle].len = static_cast<uint32_t>(toks.size() - handle - 1); }

void TokenStream::append(const TokenStream& other) { append(other.toks.data(), other.toks.data() + other.toks.size()); }

void TokenStream::append(const Token* begin, const Token* end) {
    // Most appended streams are one name: no range copy for those. (A
    // token of this very stream is copied before the array may grow.)
    if (end - begin == 1) {
        toks.push_back(Token(*begin));
        return;
    }
    toks.insert(toks.end(), begin, end);
}

void TokenStream::group(Delimiter d, const TokenStream& inner, Span span) {
    size_t h = open_group(d, span);
    append(inner);
    close_group(h);
}

Str quote_string(syntax::StrView value) {
    Str out;
    out.reserve(value.size() + 2);
    out += '"';
    // Runs that need no escape are copied whole: doc texts are mostly such.
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != 0x7f && c != '"' && c != '\\') continue;
        out.append(value.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
        }
    }
    out.append(value.data() + plain, value.size() - plain);
    out += '"';
    return out;
}

Str to_text(const Token* begin, const Token* end) {
    Str out;
    append_text(out, begin, end);
    return out;
}

void append_text(Str& out, const Token* begin, const Token* end) {
    static constexpr char open[] = {'(', '{', '[', 0};
    static constexpr char close[] = {')', '}', ']', 0};
    // Written through a pointer into room made first: at most each token's
    // text and one space, and a group's two delimiters, and the inline bytes
    // the last text's copy may write past it (TokenText::copy_to).
    size_t bound = TokenText::kInline;
    for (const Token* t = begin; t < end; ++t) bound += t->text.size() + (t->is_group() ? 3 : 1);
    size_t at = out.size();
    // Grows geometrically when `out` collects many texts.
    if (out.capacity() - at < bound) out.reserve(max_of(at + bound, 2 * out.capacity()));
    out.resize(at + bound);
    char* w = &out[at];
    // Group ends still open, innermost last, to emit closing delimiters.
    Vec<std::pair<const Token*, Delimiter>> stack;
    bool space = false;
    for (const Token* t = begin; t < end || !stack.empty();) {
        while (!stack.empty() && (t >= stack.back().first || t >= end)) {
            if (char c = close[static_cast<int>(stack.back().second)]) *w++ = c;
            stack.pop_back();
            space = true;
        }
        if (t >= end) break;
        // `a::b` prints as written: no space on either side of a `::`
        // that joins two path segments. (Asked only where a space would go.)
        if (space) {
            bool path_sep = t->is_punct(':') && t->joint() && t + 1 < end && t[1].is_punct(':') && t > begin &&
                            t[-1].is_ident();
            bool after_sep = !path_sep && t->is_ident() && t - begin >= 2 && t[-1].is_punct(':') &&
                             t[-2].is_punct(':') && t[-2].joint() && !t[-1].joint();
            if (!path_sep && !after_sep) *w++ = ' ';
        }
        if (t->is_group()) {
            if (char c = open[static_cast<int>(t->delim)]) *w++ = c;
            stack.push_back({t + 1 + t->len, t->delim});
            space = false;
            ++t;
            continue;
        }
        w += t->text.copy_to(w);
        space = !(t->is_punct() && t->joint());
        ++t;
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

}  // namespace syntax
