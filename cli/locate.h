// Finding the items of a source file that derive Stepforge.
#pragma once

#include <string>
#include <vector>

#include "syntax/token.h"

namespace stepforge::cli {

struct DerivedItem {
    std::string keyword;        // struct, enum or union
    std::string name;           // as written (raw identifiers keep `r#`)
    syntax::TokenStream input;  // what rustc would hand the derive
    // The path naming Stepforge in the derive list: where rustc reports
    // what the derive says at its call site.
    syntax::Span path_start;
    syntax::Span path_end;
};

// Every item carrying a `#[derive(..)]` naming Stepforge, at any nesting
// depth, in source order; not inside macro calls or macro_rules bodies,
// whose tokens become items only when the macro expands. Each input holds the item's outer attributes
// except the derive attributes up to and including the one naming
// Stepforge, then the item from its visibility to its end.
std::vector<DerivedItem> find_derived_items(const syntax::TokenStream& file);

}  // namespace stepforge::cli
