// Cursor over a flat token buffer, shared by every grammar file.
//
// A parser looks at the token trees between `pos` and `end` of one shared
// buffer. Copying a parser is a speculative fork. The headers of invisible
// (None-delimited) groups are transparent to the `peek`/`is_*` helpers, so
// grammar code sees through declarative-macro fragments unless it asks for
// the raw token with `raw()`.
#pragma once

#include "base/str_view.h"

#include "ast.h"
#include "error.h"
#include "base/str.h"
#include "token.h"
#include "base/vec.h"

namespace syntax {

// Nesting depth that every recursive grammar rule counts against. Nodes
// deeper than this are rejected, which bounds the stack used by parsing,
// copying, printing and destroying a tree.
inline constexpr uint32_t kMaxDepth = 400;

class Parser {
public:
    Parser(Buffer buf, uint32_t begin, uint32_t end, Span end_span, uint32_t depth = 0)
        : buf_(std::move(buf)), pos_(begin), end_(end), end_span_(end_span), depth_(depth) {}
    // A parser over a whole stream.
    static Parser over(const TokenStream& ts);
    static Parser over(Buffer buf);
    // A parser over the tokens of a view.
    static Parser over(const Tokens& t, Span end_span = Span::call_site());

    uint32_t pos() const { return pos_; }
    uint32_t end() const { return end_; }
    const Buffer& buffer() const { return buf_; }
    Span end_span() const { return end_span_; }

    // True when no token tree is left (invisible group headers ignored).
    bool at_end() const;
    // The token at the cursor, invisible group headers skipped; nullptr at end.
    const Token* peek(size_t n = 0) const;
    // The token at the cursor exactly as stored; nullptr at end.
    const Token* raw() const { return pos_ < end_ ? &(*buf_)[pos_] : nullptr; }
    // Index (into the buffer) of the n-th token tree ahead, headers skipped.
    uint32_t index_of(size_t n) const;

    bool is_ident(syntax::StrView text, size_t n = 0) const;
    // Any identifier, keywords included.
    bool is_any_ident(size_t n = 0) const {
        const Token* t = peek(n);
        return t && t->is_ident();
    }
    // Any identifier that is not a keyword (raw identifiers included).
    bool is_plain_ident(size_t n = 0) const;
    // Punctuation `op` (one or more characters, all but the last joint),
    // starting at token tree n.
    bool is_punct(syntax::StrView op, size_t n = 0) const;
    bool is_lifetime(size_t n = 0) const;
    bool is_group(Delimiter d, size_t n = 0) const;
    bool is_literal(size_t n = 0) const;

    // Moves past one token tree (a whole group); returns its buffer index.
    uint32_t bump();
    // Moves past `op`'s characters; returns the span of the first one.
    Span bump_punct(syntax::StrView op);
    // Consumes `op` or fails with "expected `op`, found ...".
    Result<Span> expect_punct(syntax::StrView op);
    Result<Span> expect_keyword(syntax::StrView kw);
    // A non-keyword identifier (raw allowed) or an error.
    Result<Ident> parse_ident();
    // Like parse_ident but also accepts keywords (for attribute paths,
    // `self`/`super`/`crate`/`Self` path segments and the like).
    Result<Ident> parse_any_ident();
    Result<Lifetime> parse_lifetime();
    bool eat_punct(syntax::StrView op);
    bool eat_keyword(syntax::StrView kw);

    // A parser over the inside of the group at the cursor, which it moves
    // past. Precondition: is_group(d) for some d.
    Parser enter_group();
    // Span of the token at the cursor, or of the end when at the end.
    Span span() const;

    // A view of buffer tokens [from, pos()).
    Tokens since(uint32_t from) const;
    // "expected <what>, found <current token>" at the current token.
    Error expected(syntax::StrView what) const;
    // Fails with "unexpected token" unless at the end.
    Status finish() const;

    // Depth accounting: call at the start of every recursive rule.
    uint32_t depth() const { return depth_; }
    Status descend() {
        if (depth_ >= kMaxDepth) return Error("nesting too deep: more than 400 levels", span());
        ++depth_;
        return ok();
    }
    void ascend() { --depth_; }

    // Continues from where a speculative fork stopped.
    void advance_to(const Parser& fork) { pos_ = fork.pos_; }

private:
    uint32_t skip_headers(uint32_t i) const;

    Buffer buf_;
    uint32_t pos_;
    uint32_t end_;
    Span end_span_;
    uint32_t depth_;
};

// RAII form of descend/ascend: `DEPTH_GUARD(p);` at the top of a rule.
struct DepthScope {
    Parser& p;
    bool entered;
    explicit DepthScope(Parser& parser) : p(parser), entered(false) {}
    ~DepthScope() {
        if (entered) p.ascend();
    }
};
#define DEPTH_GUARD(parser)                                    \
    ::syntax::DepthScope SYNTAX_CAT(depth_scope_, __LINE__)(parser); \
    TRY((parser).descend());                                   \
    SYNTAX_CAT(depth_scope_, __LINE__).entered = true

// Strict and reserved keywords of Rust 2021 (which cannot be plain
// identifiers).
bool is_keyword(syntax::StrView text);

// Display of the current token for "found ..." messages.
Str describe(const Token* t);

}  // namespace syntax
