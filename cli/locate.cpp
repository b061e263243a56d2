#include "locate.h"
#include "base/std_view.h"

#include <set>

namespace stepforge::cli {

using syntax::Delimiter;
using syntax::Token;

namespace {

struct Attr {
    size_t begin;  // the `#`
    size_t end;    // just past the bracket group
};

// Tokens [begin, end) of one sequence (the file, or a group's inside).
struct Seq {
    const syntax::Vec<Token>& t;
    size_t end;
    bool has(size_t i) const { return i < end; }
    // Index of the tree after the one at `i`.
    size_t next(size_t i) const { return t[i].tree_end(i); }
};

// `#[...]` at i (an outer attribute; `#![...]` is not one).
bool is_attr(const Seq& s, size_t i) {
    return s.has(i + 1) && s.t[i].is_punct('#') && s.t[i + 1].is_group(Delimiter::Bracket);
}

// The text of one derive list entry when it is a plain path, else "".
std::string entry_path(const syntax::Vec<Token>& t, size_t begin, size_t end) {
    std::string path;
    for (size_t i = begin; i < end; ++i) {
        if (t[i].is_group()) return "";
        path += syntax::std_view(t[i].text);
    }
    return path;
}

bool names_stepforge(const syntax::Vec<Token>& t, size_t begin, size_t end) {
    std::string path = entry_path(t, begin, end);
    return path == "Stepforge" || path == "stepforge::Stepforge" || path == "::stepforge::Stepforge";
}

enum class DeriveAttr { No, Other, Stepforge };

// Whether the attribute at `a` is `#[derive(...)]`, and whether its list
// names Stepforge (at tokens [path_at, path_end)).
DeriveAttr classify(const syntax::Vec<Token>& t, const Attr& a, size_t& path_at, size_t& path_end) {
    size_t inner = a.begin + 2;
    size_t inner_end = a.end;
    if (inner + 1 >= inner_end || !t[inner].is_ident("derive")) return DeriveAttr::No;
    size_t list = inner + 1;
    if (!t[list].is_group(Delimiter::Parenthesis) || t[list].tree_end(list) != inner_end) return DeriveAttr::No;
    size_t entry = list + 1;
    for (size_t i = list + 1; i <= inner_end; i = i < inner_end ? t[i].tree_end(i) : i + 1) {
        if (i == inner_end || t[i].is_punct(',')) {
            if (names_stepforge(t, entry, i)) {
                path_at = entry;
                path_end = i;
                return DeriveAttr::Stepforge;
            }
            entry = i + 1;
        }
    }
    return DeriveAttr::Other;
}

// Index just past the item whose header tokens start at `i` (after the
// name): the body brace group, or the `;` ending a unit or tuple struct.
// Braces inside `<...>` (const generic arguments) are not the body.
size_t item_end(const Seq& s, size_t i) {
    int angle = 0;
    for (; s.has(i); i = s.next(i)) {
        const Token& tok = s.t[i];
        if (tok.is_punct('<')) ++angle;
        if (tok.is_punct('>') && angle > 0 && !(i > 0 && s.t[i - 1].is_punct('-') && s.t[i - 1].joint())) --angle;
        if (angle > 0) continue;
        if (tok.is_group(Delimiter::Brace)) return s.next(i);
        if (tok.is_punct(';')) return i + 1;
    }
    return s.end;
}

// An item starting with the attribute run at `i`, when its keyword is
// struct, enum or union and one of its attributes derives Stepforge.
// `keyword_at` receives the keyword's index either way, for deduplication.
bool match_item(const Seq& s, size_t i, size_t& keyword_at, DerivedItem& out) {
    std::vector<Attr> attrs;
    while (is_attr(s, i)) {
        attrs.push_back({i, s.next(i + 1)});
        i = attrs.back().end;
    }
    size_t vis = i;
    if (s.has(i) && s.t[i].is_ident("pub")) {
        ++i;
        if (s.has(i) && s.t[i].is_group(Delimiter::Parenthesis)) i = s.next(i);
    }
    // The keyword and the item's name (not `struct $name` in a template).
    if (!s.has(i + 1) || !s.t[i].is_ident() || !s.t[i + 1].is_ident()) return false;
    std::string_view kw = syntax::std_view(s.t[i].text);
    if (kw != "struct" && kw != "enum" && kw != "union") return false;
    keyword_at = i;

    size_t stepforge = attrs.size();
    size_t path_at = 0, path_end = 0;
    std::vector<DeriveAttr> kinds;
    for (size_t k = 0; k < attrs.size(); ++k) {
        size_t at = 0, end = 0;
        kinds.push_back(classify(s.t, attrs[k], at, end));
        if (kinds[k] == DeriveAttr::Stepforge && stepforge == attrs.size()) {
            stepforge = k;
            path_at = at;
            path_end = end;
        }
    }
    if (stepforge == attrs.size()) return false;

    out.keyword = kw;
    out.path_start = s.t[path_at].span;
    out.path_end = s.t[path_end - 1].span;
    out.name = syntax::std_view(s.t[i + 1].text);
    out.input = {};
    for (size_t k = 0; k < attrs.size(); ++k) {
        if (k <= stepforge && kinds[k] != DeriveAttr::No) continue;
        out.input.append(s.t.data() + attrs[k].begin, s.t.data() + attrs[k].end);
    }
    size_t end = item_end(s, i + 2);
    out.input.append(s.t.data() + vis, s.t.data() + end);
    return true;
}

// A macro's input is not Rust items until the macro has run: derives in a
// `name! (..)` call or a `macro_rules! name {..}` body are left alone, as
// rustc leaves them until it expands the macro.
bool is_macro_body(const syntax::Vec<Token>& t, const size_t (&prev)[3]) {
    auto at = [&](int k) -> const Token* { return prev[k] < t.size() ? &t[prev[k]] : nullptr; };
    if (at(0) && at(0)->is_punct('!') && at(1) && at(1)->is_ident()) return true;
    return at(0) && at(0)->is_ident() && at(1) && at(1)->is_punct('!') && at(2) && at(2)->is_ident("macro_rules");
}

}  // namespace

std::vector<DerivedItem> find_derived_items(const syntax::TokenStream& file) {
    const syntax::Vec<Token>& t = file.toks;
    std::vector<DerivedItem> found;
    std::set<size_t> keywords;  // of items already looked at
    // A linear walk over all tokens that keeps, for each group it is inside,
    // the group's end and the last three trees seen in it.
    struct Level {
        size_t end;
        size_t prev[3];
    };
    const size_t none = t.size();
    std::vector<Level> levels{{t.size(), {none, none, none}}};
    for (size_t i = 0; i < t.size(); ++i) {
        while (levels.size() > 1 && levels.back().end <= i) levels.pop_back();
        Level& level = levels.back();
        Seq seq{t, level.end};
        bool skip = t[i].is_group() && is_macro_body(t, level.prev);
        level.prev[2] = level.prev[1];
        level.prev[1] = level.prev[0];
        level.prev[0] = i;
        if (skip) {
            i = t[i].tree_end(i) - 1;
            continue;
        }
        if (t[i].is_group()) levels.push_back({t[i].tree_end(i), {none, none, none}});
        if (!is_attr(seq, i)) continue;
        // A later attribute of a run already seen reaches the same keyword.
        size_t keyword_at = t.size();
        DerivedItem item;
        bool matched = match_item(seq, i, keyword_at, item);
        if (keyword_at != t.size() && !keywords.insert(keyword_at).second) continue;
        if (matched) found.push_back(std::move(item));
    }
    return found;
}

}  // namespace stepforge::cli
