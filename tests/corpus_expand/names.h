// What the names in a struct's field types refer to, decided from tokens
// alone and on the safe side: a struct qualifies for the rustc check only
// when every name it uses is a primitive, one of its own parameters, a
// prelude item no file of its crate redefines, or an item its file imports
// from std, core or alloc under exactly one path.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "syntax/ast.h"
#include "syntax/token.h"

namespace corpus_expand {

// Names a file declares or imports.
struct FileNames {
    std::set<std::string> declared;                  // items, aliases, non-std imports
    std::map<std::string, std::string> std_imports;  // name -> "std::sync::Arc"
    std::set<std::string> conflicting;               // std names imported under two paths
    bool foreign_glob = false;                       // `use some_crate::*`
};

FileNames collect_names(const syntax::Vec<syntax::Token>& toks);

// The names a struct's header and field types need resolved, or why the
// struct cannot be judged from its tokens (`reject` non-empty).
struct TypeNeeds {
    std::set<std::string> names;
    std::string reject;
};

TypeNeeds struct_needs(const syntax::DeriveInput& item);

// Names of a whole crate: the union of its files' declarations.
struct CrateNames {
    std::set<std::string> declared;
    bool foreign_glob = false;
};

// The `use` lines that give `needs` their meaning in `file`, or why a name
// cannot be trusted (`reject`).
struct Resolution {
    std::vector<std::string> uses;  // "std::sync::Arc"
    std::string reject;
};

Resolution resolve(const TypeNeeds& needs, const FileNames& file, const CrateNames& crate);

}  // namespace corpus_expand
