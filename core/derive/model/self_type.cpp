// `Self` in the user's field types, defaults and transforms: the generated
// impls are on the builder, where `Self` would name the builder, so each
// `Self` that names the struct is written out as the struct's type.
#include "derive/model/self_type.h"

#include "derive/model/struct_info.h"
#include "syntax/print.h"

namespace stepforge {

using namespace syntax;

namespace {

bool mentions_self(const TokenStream& ts) {
    for (const Token& t : ts.toks)
        if (t.is_ident("Self")) return true;
    return false;
}

// Index past the nested item starting with the keyword at `i`, or `i` when
// the keyword does not start an item here.
size_t nested_item_end(const Vec<Token>& t, size_t i, size_t end, bool expr) {
    syntax::StrView kw = t[i].text;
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

TokenStream StructInfo::type_tokens(const Type& t) const { return replace_self(to_tokens(t), self_type, false); }

TokenStream StructInfo::expr_tokens(const Expr& e) const {
    return replace_self(print_keeping_fragment_groups(e), self_expr, true);
}

TokenStream StructInfo::pat_tokens(const Pat& p) const { return replace_self(to_tokens(p), self_expr, true); }

}  // namespace stepforge
