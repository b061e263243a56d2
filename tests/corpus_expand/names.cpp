/*
 * Works out from tokens alone whether a struct can be compiled outside its crate, and which std
 * paths must then be imported for it. One pass gathers the names a source file declares or
 * imports; another lists the names a struct's types and bounds mention, or gives a reason to leave
 * the struct out. `resolve` joins the two, and needs the crate's names merged over its files
 * beforehand, since it turns down a name that another file of the crate declares. Nothing here
 * follows scopes: an ambiguous name costs a struct its place rather than being guessed at.
 */
#include "names.h"
#include "base/std_view.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace corpus_expand {

using syntax::Delimiter;
using syntax::Token;

namespace {

bool one_of(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool is_std_root(std::string_view s) { return one_of(s, {"std", "core", "alloc"}); }

bool is_primitive(std::string_view s) {
    return one_of(s, {"bool", "char", "str", "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32", "i64",
                      "i128", "isize", "f32", "f64"});
}

// The std prelude's types and traits that a field type or a bound can name.
bool in_prelude(std::string_view s) {
    // These names resolve without a `use`, so `resolve` accepts them and adds no path.
    // `FromIterator`, `TryFrom` and `TryInto` are in the prelude only from edition 2021 on.
    return one_of(s, {"Option", "Result", "Vec", "String", "Box", "Send", "Sync", "Sized", "Unpin", "Copy", "Clone",
                      "Default", "Drop", "Fn", "FnMut", "FnOnce", "Iterator", "IntoIterator", "DoubleEndedIterator",
                      "ExactSizeIterator", "Extend", "FromIterator", "PartialEq", "Eq", "PartialOrd", "Ord", "AsRef",
                      "AsMut", "Into", "From", "ToOwned", "ToString", "TryFrom", "TryInto"});
}

// `::` at i (two joint-then-any colons).
bool path_sep(const syntax::Vec<Token>& t, size_t i) {
    // An index at or past the end gives false, so callers can probe ahead without a bounds check
    // of their own.
    return i + 1 < t.size() && t[i].is_punct(':') && t[i].joint() && t[i + 1].is_punct(':');
}

// One use tree: the bindings it makes, each with its full path.
struct UseBinding {
    std::vector<std::string> path;  // ends with the imported name (`self` resolved)
    std::string alias;              // `as name` (`_` included), else empty
    bool glob = false;
};

// Bounds the mutual recursion of the two parsers. A brace group nested deeper is stepped over and
// yields no bindings.
constexpr int kMaxUseDepth = 32;

// Parses the comma-separated trees in [b, e) under `prefix`.
void parse_use_list(const syntax::Vec<Token>& t, size_t b, size_t e, const std::vector<std::string>& prefix,
                    std::vector<UseBinding>& out, int depth);

// One tree starting at b; returns the index after it.
size_t parse_use_tree(const syntax::Vec<Token>& t, size_t b, size_t e, std::vector<std::string> path,
                      std::vector<UseBinding>& out, int depth) {
    // `path` is a copy, so sibling trees extend the same prefix independently. `std::{fmt,
    // io::{self, Read}}` gives std::fmt, std::io and std::io::Read.
    size_t i = b;
    // A leading `::` is dropped, so `::std::fmt` and `std::fmt` are recorded alike.
    if (path_sep(t, i)) i += 2;
    for (;;) {
        if (i >= e) break;
        const Token& tok = t[i];
        if (tok.is_punct('$') && i + 1 < e && t[i + 1].is_ident()) {
            // `$crate` arrives as two tokens; joined into one segment, it matches the local roots
            // `record_use` knows.
            path.push_back("$" + t[i + 1].text);
            i += 2;
        } else if (tok.is_ident() && !tok.is_ident("as")) {
            path.push_back(tok.text.str());
            ++i;
        } else if (tok.is_punct('*')) {
            out.push_back({path, "", true});
            return i + 1;
        } else if (tok.is_group(Delimiter::Brace)) {
            // Tokens lie flat: a group's contents start right after it, and `tree_end` is the
            // index just past them.
            if (depth < kMaxUseDepth) parse_use_list(t, i + 1, tok.tree_end(i), path, out, depth + 1);
            return tok.tree_end(i);
        } else {
            break;
        }
        if (path_sep(t, i)) i += 2;
        else break;
    }
    UseBinding binding{path, "", false};
    if (i + 1 < e && t[i].is_ident("as") && (t[i + 1].is_ident() || t[i + 1].is_punct('_'))) {
        binding.alias = syntax::std_view(t[i + 1].text);
        i += 2;
    }
    // A closing `self` names the module before it: [std, io, self] becomes [std, io], which binds
    // `io`. A lone `self` leaves the path empty and records nothing.
    if (!binding.path.empty() && binding.path.back() == "self") binding.path.pop_back();
    if (!binding.path.empty()) out.push_back(std::move(binding));
    return i;
}

void parse_use_list(const syntax::Vec<Token>& t, size_t b, size_t e, const std::vector<std::string>& prefix,
                    std::vector<UseBinding>& out, int depth) {
    // `next` is at least `i`, so the step past the comma makes progress even where the tree parser
    // consumed nothing.
    for (size_t i = b; i < e;) {
        size_t next = parse_use_tree(t, i, e, prefix, out, depth);
        // Skip to the next comma of this list (whatever the tree left).
        while (next < e && !t[next].is_punct(',')) next = t[next].tree_end(next);
        i = next + 1;
    }
}

std::string join(const std::vector<std::string>& path) {
    std::string s;
    for (auto& p : path) s += (s.empty() ? "" : "::") + p;
    return s;
}

void record_use(const UseBinding& u, FileNames& names) {
    if (u.path.empty()) return;  // `use ::*;` and the like
    bool from_std = is_std_root(u.path.front());
    if (u.glob) {
        // A glob of the crate's own modules adds no doubt, as their declarations are collected
        // too. A glob starting from a bare module name counts as foreign, which errs towards
        // leaving structs out.
        if (!from_std && !one_of(u.path.front(), {"self", "super", "crate", "$crate"})) names.foreign_glob = true;
        return;
    }
    if (!u.alias.empty()) {
        // An alias is a new name whatever it points at.
        names.declared.insert(u.alias);
        return;
    }
    const std::string& name = u.path.back();
    // A name imported from outside std goes in with the declared ones, because `resolve` must turn
    // down both.
    if (!from_std || u.path.size() < 2) {
        names.declared.insert(name);
        return;
    }
    // The first path stays. Importing it again is harmless, but `std::fmt::Result` in one module
    // and `std::io::Result` in another leave `Result` ambiguous for the whole file.
    auto [it, added] = names.std_imports.emplace(name, join(u.path));
    if (!added && it->second != join(u.path)) names.conflicting.insert(name);
}

}  // namespace

FileNames collect_names(const syntax::Vec<Token>& t) {
    FileNames names;
    // The flat scan also enters function bodies, impls and macro bodies, so an associated `type
    // Item` counts as declared. A surplus declared name can only cause a rejection, never a wrong
    // import.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        const Token& tok = t[i];
        if (!tok.is_ident()) continue;
        const Token& next = t[i + 1];
        if (one_of(syntax::std_view(tok.text), {"struct", "enum", "union", "trait", "type", "mod"}) && next.is_ident()) {
            names.declared.insert(next.text.str());
        } else if (tok.is_ident("crate") && i > 0 && t[i - 1].is_ident("extern")) {
            // `extern crate x as y;`: y is a new root.
            size_t as = i + 2;
            if (as + 1 < t.size() && t[as].is_ident("as") && t[as + 1].is_ident()) names.declared.insert(t[as + 1].text.str());
        } else if (tok.is_ident("use") && (next.is_ident() || path_sep(t, i + 1) || next.is_group(Delimiter::Brace))) {
            // The tree runs to the `;` among its siblings.
            size_t e = i + 1;
            while (e < t.size() && !t[e].is_punct(';')) e = t[e].tree_end(e);
            std::vector<UseBinding> bindings;
            parse_use_tree(t, i + 1, std::min(e, t.size()), {}, bindings, 0);
            for (auto& b : bindings) record_use(b, names);
        }
    }
    return names;
}

namespace {

struct Params {
    std::set<std::string> names;  // type and const parameters
    // The struct's own name needs no import, which lets a recursive `Option<Box<Node>>` inside
    // `Node` through.
    std::string self_name;
};

// Walks the tokens of a type or bound (groups entered) and sorts each name
// into "fine", "needs resolving" or a reason to give up.
void check_tokens(const syntax::Vec<Token>& t, const Params& params, TypeNeeds& out) {
    // The first reason wins. Since `out` is shared between calls, a reason set earlier also makes
    // later calls return at once.
    auto reject = [&](std::string why) {
        if (out.reject.empty()) out.reject = std::move(why);
    };
    for (size_t i = 0; i < t.size() && out.reject.empty(); ++i) {
        const Token& tok = t[i];
        if (tok.is_punct('$') || tok.is_punct('#')) return reject("macro template or attribute in a type");
        if (!tok.is_ident()) continue;
        const std::string s = tok.text.str();
        // The quote of a lifetime is a token of its own; without this test the `a` of `'a` would
        // be looked up as a type.
        bool lifetime = i > 0 && t[i - 1].is_punct('\'');
        if (lifetime) continue;
        bool qualified = path_sep(t, i + 1);
        if (is_std_root(s) && qualified) {
            // std::a::b: the whole path is std's.
            size_t j = i + 1;
            while (path_sep(t, j) && j + 2 < t.size() && t[j + 2].is_ident()) j += 3;
            // For `std::collections::HashMap<K>`, with `std` at 0, `j` goes 1, 4, 7; `i` becomes 6
            // and the loop resumes at `<`, so the generic arguments are still checked.
            i = j - 1;
            continue;
        }
        if (i + 1 < t.size() && t[i + 1].is_punct('!')) return reject("macro call `" + s + "!` in a type");
        // The root could be a module, a crate or a type parameter, so even `T::Item` is refused.
        // Paths rooted in std were taken above, which is why this test comes after that one.
        if (qualified) return reject("path `" + s + "::...` in a type");
        // Catches a name after a leading `::` or after a qualified type, as in `<T as Tr>::Out`.
        if (i >= 2 && path_sep(t, i - 2)) return reject("path `::" + s + "` in a type");
        if (one_of(s, {"dyn", "fn", "mut", "const", "unsafe", "extern", "for", "where", "Self"})) continue;
        if (one_of(s, {"crate", "self", "super", "as", "impl", "in"})) return reject("`" + s + "` in a type");
        if (is_primitive(s) || params.names.count(s) || s == params.self_name) continue;
        out.names.insert(s);
    }
}

void check_stream(const syntax::TokenStream& ts, const Params& params, TypeNeeds& out) {
    check_tokens(ts.toks, params, out);
}

bool restricted_to_path(const syntax::Visibility& vis) {
    // `pub(in a::b)` names a module that does not exist where the struct is written out;
    // `pub(crate)` has no `in` and passes.
    for (const Token* p = vis.tokens.data_begin(); p != vis.tokens.data_end(); ++p)
        if (p->is_ident("in")) return true;
    return false;
}

// A last field the struct cannot be built with by value: `[T]`, `dyn
// Trait`, an unsized std type (`str`, `Path`, ...) or a `?Sized` parameter.
bool unsized_tail(const syntax::DeriveInput& item) {
    // Only the last field matters, as Rust allows an unsized field nowhere else in a struct.
    if (item.fields.fields.empty()) return false;
    const syntax::Type& ty = item.fields.fields.back().ty;
    if (ty.kind == syntax::TypeKind::Slice || ty.kind == syntax::TypeKind::TraitObject) return true;
    syntax::TokenStream ts = ty.tokens.stream();
    if (ts.size() != 1 || !ts.toks[0].is_ident()) return false;
    const std::string name = ts.toks[0].text.str();
    if (one_of(name, {"str", "Path", "OsStr", "CStr"})) return true;
    auto maybe_unsized = [&](const syntax::TokenStream& bounds) {
        for (auto& tok : bounds.toks)
            if (tok.is_punct('?')) return true;
        return false;
    };
    // The relaxed bound can stand in either place: `<T: ?Sized>` here, `where T: ?Sized` below.
    for (auto& p : item.generics.params.items)
        if (p.value.ident.text == name && maybe_unsized(p.value.bounds)) return true;
    if (item.generics.where_clause)
        for (auto& w : item.generics.where_clause->predicates.items)
            if (!w.value.tokens.empty() && w.value.tokens.toks[0].is_ident(name) && maybe_unsized(w.value.tokens))
                return true;
    return false;
}

}  // namespace

TypeNeeds struct_needs(const syntax::DeriveInput& item) {
    TypeNeeds out;
    Params params;
    params.self_name = item.ident.text;
    // Parameters are gathered before any bound is checked, because a bound may mention a later
    // one: `<A: Into<B>, B>`. Lifetimes are left out, as `check_tokens` skips them by their quote.
    for (auto& p : item.generics.params.items)
        if (p.value.kind != syntax::GenericParamKind::Lifetime) params.names.insert(p.value.ident.text);
    if (restricted_to_path(item.vis)) out.reject = "`pub(in path)` visibility";
    for (auto& p : item.generics.params.items) {
        if (!p.value.attrs.empty()) out.reject = "attribute on a generic parameter";
        check_stream(p.value.bounds, params, out);
        check_stream(p.value.default_value, params, out);
    }
    if (item.generics.where_clause)
        for (auto& w : item.generics.where_clause->predicates.items) check_stream(w.value.tokens, params, out);
    for (auto& f : item.fields.fields) {
        if (restricted_to_path(f.vis)) out.reject = "`pub(in path)` visibility";
        check_stream(f.ty.tokens.stream(), params, out);
    }
    // Runs only when nothing else was found, so it never replaces an earlier reason.
    if (out.reject.empty() && unsized_tail(item)) out.reject = "unsized last field";
    // Fields that exist under different cfgs can share a name; without
    // their cfgs they would clash.
    std::set<std::string> seen;
    for (auto& f : item.fields.fields)
        if (f.ident && !seen.insert(f.ident->unraw()).second && out.reject.empty())
            out.reject = "two fields named `" + f.ident->unraw() + "` (under different cfgs)";
    return out;
}

Resolution resolve(const TypeNeeds& needs, const FileNames& file, const CrateNames& crate) {
    Resolution r;
    if (!needs.reject.empty()) {
        r.reject = needs.reject;
        return r;
    }
    for (const std::string& name : needs.names) {
        // The order of the tests matters. A crate's own name could shadow std's, so it is ruled
        // out first. An explicit import beats the prelude: `Result` imported from `std::fmt`
        // yields that path. It beats globs as well, so a foreign glob casts doubt only on prelude
        // names, which it can shadow.
        if (crate.declared.count(name)) r.reject = "`" + name + "` is declared or imported by the crate";
        else if (file.conflicting.count(name)) r.reject = "`" + name + "` imported from two std paths";
        else if (auto it = file.std_imports.find(name); it != file.std_imports.end()) r.uses.push_back(it->second);
        else if (!in_prelude(name)) r.reject = "`" + name + "` not imported from std";
        else if (crate.foreign_glob) r.reject = "`" + name + "` may come from a glob import of another crate";
        // On a rejection `uses` may be partly filled, so callers must look at `reject` first.
        if (!r.reject.empty()) break;
    }
    return r;
}

}  // namespace corpus_expand
