/*
 * A token view is a [begin, end) range over a shared immutable buffer; the functions here build
 * that buffer, copy a view out as a stream of its own, and find the spans at its two ends.
 */
#include "ast.h"

namespace syntax {

Tokens Tokens::own(TokenStream ts) {
    Tokens t;
    // The size is read before the move below empties the vector.
    t.end = static_cast<uint32_t>(ts.toks.size());
    t.buf = std::make_shared<const std::vector<Token>>(std::move(ts.toks));
    return t;
}

void Tokens::append_to(TokenStream& out) const {
    if (empty()) return;
    size_t first = out.toks.size();
    out.toks.insert(out.toks.end(), buf->begin() + begin, buf->begin() + end);
    // A view normally holds whole trees; shorten any group it cuts.
    for (size_t i = first; i < out.toks.size(); ++i) {
        Token& t = out.toks[i];
        // A group of length 5 with only 2 tokens copied after it gets length 2.
        if (t.is_group() && i + 1 + t.len > out.toks.size()) t.len = static_cast<uint32_t>(out.toks.size() - i - 1);
    }
}

TokenStream Tokens::stream() const {
    TokenStream ts;
    append_to(ts);
    return ts;
}

Span Tokens::first_span() const { return empty() ? Span::call_site() : (*buf)[begin].span; }

// Steps from tree to tree, so for `a (b)` the result is the span of the group's header, not of
// `b`.
Span Tokens::last_span() const {
    if (empty()) return Span::call_site();
    uint32_t i = begin, last = begin;
    while (i < end) {
        last = i;
        i = static_cast<uint32_t>((*buf)[i].tree_end(i));
    }
    return (*buf)[last].span;
}

}  // namespace syntax
