#include "ast.h"

namespace syntax {

Buffer Buffer::make(Vec<Token> toks) {
    Buffer b;
    b.cell_ = new Cell{std::move(toks)};
    return b;
}

void Buffer::destroy(Cell* cell) noexcept { delete cell; }

GenericArgument::GenericArgument() = default;
GenericArgument::GenericArgument(const GenericArgument&) = default;
GenericArgument::GenericArgument(GenericArgument&&) noexcept = default;
GenericArgument& GenericArgument::operator=(GenericArgument&&) noexcept = default;
GenericArgument::~GenericArgument() = default;

AngleArgs::AngleArgs() = default;
AngleArgs::AngleArgs(const AngleArgs&) = default;
AngleArgs::AngleArgs(AngleArgs&&) noexcept = default;
AngleArgs& AngleArgs::operator=(AngleArgs&&) noexcept = default;
AngleArgs::~AngleArgs() = default;

PathSegment::PathSegment() = default;
PathSegment::PathSegment(const PathSegment&) = default;
PathSegment::PathSegment(PathSegment&&) noexcept = default;
PathSegment& PathSegment::operator=(PathSegment&&) noexcept = default;
PathSegment::~PathSegment() = default;

Path::Path() = default;
Path::Path(const Path&) = default;
Path::Path(Path&&) noexcept = default;
Path& Path::operator=(Path&&) noexcept = default;
Path::~Path() = default;

QSelf::QSelf() = default;
QSelf::QSelf(const QSelf&) = default;
QSelf::QSelf(QSelf&&) noexcept = default;
QSelf& QSelf::operator=(QSelf&&) noexcept = default;
QSelf::~QSelf() = default;

Type::Type() = default;
Type::Type(const Type&) = default;
Type::Type(Type&&) noexcept = default;
Type& Type::operator=(Type&&) noexcept = default;
Type::~Type() = default;

Pat::Pat() = default;
Pat::Pat(const Pat&) = default;
Pat::Pat(Pat&&) noexcept = default;
Pat& Pat::operator=(Pat&&) noexcept = default;
Pat::~Pat() = default;

Expr::Expr() = default;
Expr::Expr(const Expr&) = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;
Expr::~Expr() = default;

GenericParam::GenericParam() = default;
GenericParam::GenericParam(const GenericParam&) = default;
GenericParam::GenericParam(GenericParam&&) noexcept = default;
GenericParam& GenericParam::operator=(GenericParam&&) noexcept = default;
GenericParam::~GenericParam() = default;

WhereClause::WhereClause() = default;
WhereClause::WhereClause(const WhereClause&) = default;
WhereClause::WhereClause(WhereClause&&) noexcept = default;
WhereClause& WhereClause::operator=(WhereClause&&) noexcept = default;
WhereClause::~WhereClause() = default;

Generics::Generics() = default;
Generics::Generics(const Generics&) = default;
Generics::Generics(Generics&&) noexcept = default;
Generics& Generics::operator=(Generics&&) noexcept = default;
Generics::~Generics() = default;

Attribute::Attribute() = default;
Attribute::Attribute(const Attribute&) = default;
Attribute::Attribute(Attribute&&) noexcept = default;
Attribute& Attribute::operator=(Attribute&&) noexcept = default;
Attribute::~Attribute() = default;

Field::Field() = default;
Field::Field(const Field&) = default;
Field::Field(Field&&) noexcept = default;
Field& Field::operator=(Field&&) noexcept = default;
Field::~Field() = default;

Fields::Fields() = default;
Fields::Fields(const Fields&) = default;
Fields::Fields(Fields&&) noexcept = default;
Fields& Fields::operator=(Fields&&) noexcept = default;
Fields::~Fields() = default;

Variant::Variant() = default;
Variant::Variant(const Variant&) = default;
Variant::Variant(Variant&&) noexcept = default;
Variant& Variant::operator=(Variant&&) noexcept = default;
Variant::~Variant() = default;

DeriveInput::DeriveInput() = default;
DeriveInput::DeriveInput(const DeriveInput&) = default;
DeriveInput::DeriveInput(DeriveInput&&) noexcept = default;
DeriveInput& DeriveInput::operator=(DeriveInput&&) noexcept = default;
DeriveInput::~DeriveInput() = default;

Tokens::Tokens() = default;
Tokens::Tokens(const Tokens&) = default;
Tokens::Tokens(Tokens&&) noexcept = default;
Tokens& Tokens::operator=(Tokens&&) noexcept = default;
Tokens::~Tokens() = default;

Tokens Tokens::own(TokenStream ts) {
    Tokens t;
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
        i = static_cast<uint32_t>((*buf)[i].tree_end(i));
    }
    return (*buf)[last].span;
}

}  // namespace syntax
