#include "util.h"

namespace stepforge {

using namespace syntax;

Type empty_type() { return Type{}; }

Type empty_type_tuple() { return Type{}; }

Type type_tuple(Vec<Type> types) {
    Type t;
    t.kind = TypeKind::Tuple;
    t.elems = std::move(types);
    return t;
}

Type ident_to_type(Ident ident) {
    Type t;
    t.kind = TypeKind::Path;
    t.path.segments.emplace_back();
    t.path.segments.back().ident = std::move(ident);
    return t;
}

GenericArgument type_argument(Type ty) {
    GenericArgument a;
    a.kind = GenericArgKind::Type;
    a.ty = Box<Type>(std::move(ty));
    return a;
}

Punctuated<GenericArgument> make_punctuated_single(GenericArgument arg) {
    Punctuated<GenericArgument> list;
    list.push(std::move(arg));
    return list;
}

std::optional<syntax::Str> path_to_single_string(const Path& path) {
    if (path.leading_colon || path.segments.size() != 1) return std::nullopt;
    const PathSegment& seg = path.segments.front();
    if (seg.args_kind != PathArgsKind::None) return std::nullopt;
    return seg.ident.text;
}

std::optional<syntax::Str> expr_to_single_string(const Expr& expr) {
    // `<T>::name` is no plain name: the `::` after the qualified self counts
    // as the path's leading `::` (and `<T as Tr>::name` has Tr's segments).
    if (expr.kind != ExprKind::Path || expr.qself) return std::nullopt;
    return path_to_single_string(expr.path);
}

syntax::Str strip_raw_ident_prefix(syntax::Str text) {
    if (text.rfind("r#", 0) == 0) text.erase(0, 2);
    return text;
}

Error spanned_error(const Tokens& tokens, syntax::Str message) {
    return Error(std::move(message), tokens.first_span(), tokens.last_span());
}

const Expr& without_invisible_groups(const Expr& e) {
    const Expr* inner = &e;
    while (inner->kind == ExprKind::Group && !inner->sub.empty()) inner = &inner->sub.front();
    return *inner;
}

Result<OptionItem> read_option_item(const Expr& item, bool negations) {
    OptionItem o;
    switch (item.kind) {
    case ExprKind::Assign: o.kind = OptionItem::Assign; o.word = &item.sub[0]; o.value = &item.sub[1]; break;
    case ExprKind::Call: o.kind = OptionItem::Group; o.word = &item.sub[0]; break;
    case ExprKind::Path: o.kind = OptionItem::Word; o.word = &item; break;
    case ExprKind::Unary:
        if (item.op != "!" || !negations) return o;
        o.kind = OptionItem::Negation;
        o.word = &item.sub[0];
        if (o.word->kind != ExprKind::Path) return spanned_error(o.word->tokens, "Expected simple identifier");
        break;
    default: return o;
    }
    auto name = expr_to_single_string(*o.word);
    if (!name && o.kind == OptionItem::Group)
        return spanned_error(o.word->tokens, "Illegal builder setting group " + to_text(o.word->tokens.stream()));
    if (!name) return spanned_error(o.word->tokens, "Expected identifier");
    o.name = std::move(*name);
    return o;
}

Error unknown_parameter(const Tokens& at, const syntax::Str& name) {
    return spanned_error(at, "Unknown parameter \"" + name + "\"");
}

Status builder_attr_items(const Attribute& attr, Vec<Expr>& items) {
    items.clear();
    auto name = path_to_single_string(attr.path);
    if (!name || *name != "builder" || attr.args.empty()) return ok();
    TRY_ASSIGN(Expr e, parse_expr(attr.args, attr.bracket));
    if (e.kind == ExprKind::Paren) {
        items.push_back(std::move(e.sub.front()));
    } else if (e.kind == ExprKind::Tuple) {
        items = std::move(e.sub);
    } else {
        return spanned_error(attr.args, "Expected (<...>)");
    }
    return ok();
}

}  // namespace stepforge

namespace stepforge {

namespace {

bool mentions_self(const TokenStream& ts) {
    for (const Token& t : ts.toks)
        if (t.is_ident("Self")) return true;
    return false;
}

// Index past the nested item starting with the keyword at `i`, or `i` when
// the keyword does not start an item here.
size_t nested_item_end(const Vec<Token>& t, size_t i, size_t end, bool expr) {
    std::string_view kw = t[i].text;
    bool named = i + 1 < end && t[i + 1].is_ident();
    bool item = (kw == "impl" && expr) || ((kw == "fn" || kw == "struct" || kw == "enum" || kw == "union" ||
                                            kw == "trait" || kw == "mod") && named);
    if (!item) return i;
    // The item ends with its first brace group, or a `;` before one.
    for (size_t j = i + 1; j < end; j = t[j].tree_end(j)) {
        if (t[j].is_group(Delimiter::Brace)) return t[j].tree_end(j);
        if (t[j].is_punct(';')) return j + 1;
    }
    return end;
}

}  // namespace

TokenStream replace_self(const TokenStream& tokens, const TokenStream& replacement, bool expr) {
    if (!mentions_self(tokens)) return tokens;
    const Vec<Token>& in = tokens.toks;
    TokenStream out;
    out.toks.reserve(in.size() + replacement.size());
    Vec<std::pair<size_t, size_t>> open;  // (input end, output handle)
    auto close_to = [&](size_t i) {
        while (!open.empty() && open.back().first <= i) {
            out.close_group(open.back().second);
            open.pop_back();
        }
    };
    for (size_t i = 0; i < in.size();) {
        close_to(i);
        const Token& t = in[i];
        if (t.is_ident()) {
            size_t skip = nested_item_end(in, i, open.empty() ? in.size() : open.back().first, expr);
            if (skip != i) {
                out.append(in.data() + i, in.data() + skip);
                i = skip;
                continue;
            }
            if (t.is_ident("Self")) {
                for (Token r : replacement.toks) {
                    r.span = t.span;
                    out.toks.push_back(std::move(r));
                }
                ++i;
                continue;
            }
        }
        if (t.is_group()) {
            open.push_back({t.tree_end(i), out.open_group(t.delim, t.span)});
        } else {
            out.toks.push_back(t);
        }
        ++i;
    }
    close_to(in.size());
    return out;
}

}  // namespace stepforge
