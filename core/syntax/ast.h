// Syntax tree of the Rust subset a derive sees: items, generics, types,
// paths, expressions and patterns.
//
// Nodes are plain values. A parsed node keeps a view of the tokens it was
// parsed from (`tokens`), so printing it gives back exactly those tokens with
// their spans. Nodes that the derive builds from parts have an empty view and
// print from their parts.
#pragma once

#include <cstdint>

#include "base/box.h"
#include "base/optional.h"
#include "base/str.h"
#include "base/vec.h"
#include "buffer.h"
#include "token.h"

namespace syntax {

// The special members of a node, declared in it and defined once in ast.cpp
// (one line per node) rather than inlined into every file that copies a
// tree. No copy assignment: no caller assigns a copy.
#define SYNTAX_NODE_SPECIAL_MEMBERS(Node)   \
    Node();                                 \
    Node(const Node&);                      \
    Node(Node&&) noexcept;                  \
    Node& operator=(const Node&) = delete;  \
    Node& operator=(Node&&) noexcept;       \
    ~Node()

// A view of tokens in an immutable, shared buffer. Sharing is safe because
// buffers never change once parsed; copying a view is therefore a deep copy
// in meaning and O(1) in cost.
struct Tokens {
    SYNTAX_NODE_SPECIAL_MEMBERS(Tokens);

    Buffer buf;
    uint32_t begin = 0;
    uint32_t end = 0;

    static Tokens own(TokenStream ts);
    bool empty() const { return begin >= end || !buf; }
    const Token* data_begin() const { return buf ? buf->data() + begin : nullptr; }
    const Token* data_end() const { return buf ? buf->data() + end : nullptr; }
    // Appends the viewed tokens; a group cut by the view's end is shortened
    // so the output is always well formed.
    void append_to(TokenStream& out) const;
    TokenStream stream() const;
    // Span of the first / last token tree (call site when empty).
    Span first_span() const;
    Span last_span() const;
};

struct Ident {
    Str text;  // as written, `r#` kept
    Span span;
    // The text without a leading `r#`.
    Str unraw() const { return text.rfind("r#", 0) == 0 ? text.substr(2) : text; }
};

struct Lifetime {
    Span apostrophe;
    Ident ident;  // the name after the quote
};

// A comma-separated list that remembers each element's following comma.
template <class T>
struct Punctuated {
    struct Pair {
        T value;
        syntax::Optional<Span> comma;
    };
    Vec<Pair> items;

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    bool trailing_comma() const { return !items.empty() && items.back().comma.has_value(); }
    // Appends; a last element without a comma gets one first.
    void push(T value) {
        if (!items.empty() && !items.back().comma) items.back().comma = Span::call_site();
        items.push_back(Pair{std::move(value), syntax::nullopt});
    }
    // Inserts before index i with its own comma; at or past the end, appends.
    void insert(size_t i, T value) {
        if (i >= items.size()) return push(std::move(value));
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(i), Pair{std::move(value), Span::call_site()});
    }
    // The same as insert(i, v) for each value in order (so they end up
    // reversed), in one pass instead of one shift per value.
    void insert_each(size_t i, Vec<T> values) {
        if (values.empty()) return;
        bool at_end = i >= items.size();
        if (at_end) {
            i = items.size();
            if (!items.empty() && !items.back().comma) items.back().comma = Span::call_site();
        }
        Vec<Pair> merged;
        merged.reserve(items.size() + values.size());
        for (size_t k = 0; k < i; ++k) merged.push_back(std::move(items[k]));
        for (size_t k = values.size(); k-- > 0;) merged.push_back(Pair{std::move(values[k]), Span::call_site()});
        if (at_end) merged.back().comma.reset();
        for (size_t k = i; k < items.size(); ++k) merged.push_back(std::move(items[k]));
        items = std::move(merged);
    }
};

struct Type;

// ---- Paths --------------------------------------------------------------

enum class GenericArgKind : uint8_t { Lifetime, Type, Const, AssocType, AssocConst, Constraint };

struct GenericArgument {
    SYNTAX_NODE_SPECIAL_MEMBERS(GenericArgument);
    GenericArgKind kind = GenericArgKind::Type;
    Tokens tokens;  // as parsed (empty when built)
    Box<Type> ty;   // Type arguments: the type (also set when parsed)
};

struct AngleArgs {
    SYNTAX_NODE_SPECIAL_MEMBERS(AngleArgs);
    syntax::Optional<Span> colon2;  // `::<` turbofish form
    Span lt;
    Span gt;
    Punctuated<GenericArgument> args;
};

enum class PathArgsKind : uint8_t { None, Angle, Paren };

struct PathSegment {
    SYNTAX_NODE_SPECIAL_MEMBERS(PathSegment);
    Ident ident;
    PathArgsKind args_kind = PathArgsKind::None;
    AngleArgs angle;    // Angle
    Tokens paren;       // Paren: `(A, B) -> C` as parsed
};

struct Path {
    SYNTAX_NODE_SPECIAL_MEMBERS(Path);
    syntax::Optional<Span> leading_colon;
    Vec<PathSegment> segments;
    Tokens tokens;  // as parsed (empty when built)
};

// `<T as Trait>::Rest`: `position` is the number of segments of `path` that
// belong to the trait (0 for `<T>::Rest`).
struct QSelf {
    SYNTAX_NODE_SPECIAL_MEMBERS(QSelf);
    Box<Type> ty;
    size_t position = 0;
    bool has_as = false;
};

// ---- Types --------------------------------------------------------------

enum class TypeKind : uint8_t {
    Path, Tuple, Reference, Ptr, Slice, Array, BareFn, Never, Infer,
    ImplTrait, TraitObject, Paren, Group, Macro,
};

struct Type {
    SYNTAX_NODE_SPECIAL_MEMBERS(Type);
    TypeKind kind = TypeKind::Tuple;
    Tokens tokens;               // as parsed (empty when built)
    syntax::Optional<QSelf> qself;  // Path
    Path path;                   // Path, Macro
    // Tuple: the elements. Reference, Ptr, Slice, Array, Paren, Group: the
    // one inner type.
    Vec<Type> elems;
    uint32_t height = 1;         // nesting height, bounded by the parser
};

// ---- Patterns -----------------------------------------------------------

enum class PatKind : uint8_t {
    Ident, Wild, Rest, Lit, Range, Reference, Tuple, Slice, Struct,
    TupleStruct, Path, Or, Macro, Paren, Type, Group,
};

struct Pat {
    SYNTAX_NODE_SPECIAL_MEMBERS(Pat);
    PatKind kind = PatKind::Wild;
    Tokens tokens;
    // Type: sub[0] is the inner pattern and `ty` the type. Tuple, Slice,
    // TupleStruct, Or, Paren, Reference, Group and `x @ p`: the sub-patterns.
    Vec<Pat> sub;
    Box<Type> ty;
    syntax::Optional<Ident> ident;  // Ident
    Path path;                   // Struct, TupleStruct, Path, Macro
    uint32_t height = 1;
};

// ---- Expressions --------------------------------------------------------

enum class ExprKind : uint8_t {
    Path, Lit, Assign, CompoundAssign, Binary, Unary, Cast, Range, Call,
    MethodCall, Field, Index, Try, Await, Reference, Paren, Tuple, Array,
    Repeat, Closure, Block, If, Match, Loop, While, ForLoop, Break, Continue,
    Return, Yield, Let, Struct, Macro, Group, Infer, Become,
};

struct Expr {
    SYNTAX_NODE_SPECIAL_MEMBERS(Expr);
    ExprKind kind = ExprKind::Path;
    Tokens tokens;
    // Operands in source order: Binary/Assign/CompoundAssign/Index [lhs, rhs];
    // Unary/Cast/Try/Await/Field/Reference/Paren/Group/Let [operand];
    // Call [callee, args...]; MethodCall [receiver, args...]; Tuple/Array
    // [elems...]; Repeat [elem, len]; Closure [body]; Range [start?, end?]
    // (see has_start/has_end); Break/Return/Yield [value?].
    Vec<Expr> sub;
    Str op;              // Binary/CompoundAssign/Unary/Range/Reference operator text
    bool has_start = false;      // Range
    bool has_end = false;        // Range
    syntax::Optional<QSelf> qself;  // Path, Struct
    Path path;                   // Path, Struct, Macro
    Vec<Type> types;     // Cast: [target type]; Closure: [return type?]
    Vec<Pat> params;     // Closure parameters (typed ones are PatKind::Type)
    syntax::Optional<Span> async_kw, move_kw, static_kw;  // Closure markers
    syntax::Optional<Ident> member; // Field / MethodCall name (tuple index as text)
    uint32_t height = 1;
};

// ---- Generics -----------------------------------------------------------

enum class GenericParamKind : uint8_t { Lifetime, Type, Const };

struct GenericParam {
    SYNTAX_NODE_SPECIAL_MEMBERS(GenericParam);
    GenericParamKind kind = GenericParamKind::Type;
    TokenStream attrs;         // outer attributes as written
    Span apostrophe;           // Lifetime: the quote
    Ident ident;               // the name (a lifetime's name without the quote)
    syntax::Optional<Span> colon; // Lifetime/Type: before the bounds
    TokenStream bounds;        // Lifetime/Type: the bounds; Const: the type
    Span const_kw;             // Const
    syntax::Optional<Span> eq;
    TokenStream default_value; // Type: default type; Const: default expression
};

struct WherePredicate {
    TokenStream tokens;
};

struct WhereClause {
    SYNTAX_NODE_SPECIAL_MEMBERS(WhereClause);
    Span where_kw;
    Punctuated<WherePredicate> predicates;
};

struct Generics {
    SYNTAX_NODE_SPECIAL_MEMBERS(Generics);
    syntax::Optional<Span> lt;
    syntax::Optional<Span> gt;
    Punctuated<GenericParam> params;
    syntax::Optional<WhereClause> where_clause;

    size_t lifetime_count() const {
        size_t n = 0;
        for (auto& p : params.items) n += p.value.kind == GenericParamKind::Lifetime;
        return n;
    }
};

// ---- Items --------------------------------------------------------------

struct Attribute {
    SYNTAX_NODE_SPECIAL_MEMBERS(Attribute);
    Span pound;
    syntax::Optional<Span> bang;  // inner attribute `#![...]`
    Span bracket;
    Path path;
    Tokens args;    // every token after the path inside the brackets
    Tokens tokens;  // the whole attribute
};

enum class VisKind : uint8_t { Inherited, Public, Restricted };

struct Visibility {
    VisKind kind = VisKind::Inherited;
    Tokens tokens;
};

struct Field {
    SYNTAX_NODE_SPECIAL_MEMBERS(Field);
    Vec<Attribute> attrs;
    Visibility vis;
    syntax::Optional<Ident> ident;
    syntax::Optional<Span> colon;
    Type ty;
    Tokens tokens;
};

enum class FieldsKind : uint8_t { Named, Unnamed, Unit };

struct Fields {
    SYNTAX_NODE_SPECIAL_MEMBERS(Fields);
    FieldsKind kind = FieldsKind::Unit;
    Vec<Field> fields;
    Tokens tokens;  // the group, or empty for a unit body
};

struct Variant {
    SYNTAX_NODE_SPECIAL_MEMBERS(Variant);
    Vec<Attribute> attrs;
    Ident ident;
    Fields fields;
    Tokens discriminant;  // the expression after `=`, empty when none
    Tokens tokens;
};

enum class DataKind : uint8_t { Struct, Enum, Union };

struct DeriveInput {
    SYNTAX_NODE_SPECIAL_MEMBERS(DeriveInput);
    Vec<Attribute> attrs;
    Visibility vis;
    DataKind data = DataKind::Struct;
    Span keyword;
    Ident ident;
    Generics generics;
    Fields fields;                  // Struct, Union
    Vec<Variant> variants;  // Enum
    Tokens tokens;                  // the whole item
};

}  // namespace syntax
