// The rustc check's unit for one corpus struct: the struct as its crate
// wrote it, stripped to what compiles on its own, the derive's expansion of
// exactly that struct, and a function that drives the builder through every
// setter to `build()`, all in a module of its own.
#pragma once

#include <string>
#include <vector>

#include "syntax/ast.h"

namespace corpus_expand {

// The struct with its doc comments and its fields' doc comments as the only
// attributes (cfg, serde, repr, ... dropped), as source text.
std::string clean_struct(const syntax::DeriveInput& item);

struct Module {
    std::string text;   // `mod name { ... }`, ending in a newline
    std::string error;  // the derive rejected the cleaned struct
};

// `uses` are the std paths the struct's names resolve to.
Module make_module(const std::string& cleaned, const std::vector<std::string>& uses, const std::string& name,
                   const std::string& origin);

}  // namespace corpus_expand
