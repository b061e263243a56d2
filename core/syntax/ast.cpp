/*
 * Implements the storage behind syntax nodes: a token vector moves into a reference-counted cell,
 * and Tokens values view a range of it. Tokens::own wraps a whole stream, append_to and stream
 * copy a range back out, and the span functions read positions without copying. The nodes' special
 * members are also generated here, where all node types are complete.
 */
#include "ast.h"

namespace syntax {

Buffer Buffer::make(Vec<Token> toks) {
    Buffer b;
    // The cell starts with a count of 1, which belongs to this handle, so it is not incremented
    // here.
    b.cell_ = new Cell{std::move(toks)};
    return b;
}

void Buffer::destroy(Cell* cell) noexcept { delete cell; }

// The special members of every node that declares them (see ast.h).
#define SYNTAX_DEFINE_SPECIAL_MEMBERS(Node)           \
    Node::Node() = default;                           \
    Node::Node(const Node&) = default;                \
    Node::Node(Node&&) noexcept = default;            \
    Node& Node::operator=(Node&&) noexcept = default; \
    Node::~Node() = default;
// A node that declares its special members through the macro in ast.h needs a line in this list,
// or its uses fail to link.
SYNTAX_DEFINE_SPECIAL_MEMBERS(Tokens)
SYNTAX_DEFINE_SPECIAL_MEMBERS(GenericArgument)
SYNTAX_DEFINE_SPECIAL_MEMBERS(AngleArgs)
SYNTAX_DEFINE_SPECIAL_MEMBERS(PathSegment)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Path)
SYNTAX_DEFINE_SPECIAL_MEMBERS(QSelf)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Type)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Pat)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Expr)
SYNTAX_DEFINE_SPECIAL_MEMBERS(GenericParam)
SYNTAX_DEFINE_SPECIAL_MEMBERS(WhereClause)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Generics)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Attribute)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Field)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Fields)
SYNTAX_DEFINE_SPECIAL_MEMBERS(Variant)
SYNTAX_DEFINE_SPECIAL_MEMBERS(DeriveInput)
#undef SYNTAX_DEFINE_SPECIAL_MEMBERS

Tokens Tokens::own(TokenStream ts) {
    Tokens t;
    // The size must be read before the next line moves the tokens out.
    t.end = static_cast<uint32_t>(ts.toks.size());
    t.buf = Buffer::make(std::move(ts.toks));
    return t;
}

void Tokens::append_to(TokenStream& out) const {
    if (empty()) return;
    size_t first = out.toks.size();
    out.toks.insert(out.toks.end(), buf->begin() + begin, buf->begin() + end);
    // A view normally holds whole trees; shorten any group it cuts.
    for (size_t i = first; i < out.toks.size(); ++i) {
        Token& t = out.toks[i];
        // A group at index 4 with `len` 5 in an output of 8 tokens would end at 10, so its `len`
        // becomes 3. Starting at `first` leaves tokens that were already in `out` untouched.
        if (t.is_group() && i + 1 + t.len > out.toks.size()) t.len = static_cast<uint32_t>(out.toks.size() - i - 1);
    }
}

TokenStream Tokens::stream() const {
    TokenStream ts;
    append_to(ts);
    return ts;
}

Span Tokens::first_span() const { return empty() ? Span::call_site() : (*buf)[begin].span; }

Span Tokens::last_span() const {
    if (empty()) return Span::call_site();
    uint32_t i = begin, last = begin;
    while (i < end) {
        last = i;
        // Steps over whole trees, so for `a (b c)` the result is the group's span, not that of
        // `c`. If the view cuts a group, the step passes `end` and the loop stops.
        i = static_cast<uint32_t>((*buf)[i].tree_end(i));
    }
    return (*buf)[last].span;
}

}  // namespace syntax
