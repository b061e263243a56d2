// Finding parse candidates in a lexed Rust file without parsing it: struct,
// enum and union items, and the initializers of const, static and let.
//
// The scan walks the flat token stream at every depth and decides from the
// neighbouring token trees alone, so a file's bodies, blocks and macro
// inputs are all searched. Macro templates (macro_rules! bodies, `$` and
// quote-style `#name` interpolations) are not Rust yet and are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "syntax/token.h"

namespace corpus {

enum class CandidateKind : uint8_t { Item, Expr };

struct Candidate {
    CandidateKind kind = CandidateKind::Item;
    uint32_t begin = 0;    // first token to parse (attributes included)
    uint32_t end = 0;      // one past the last token to parse
    uint32_t keyword = 0;  // struct/enum/union/const/static/let token
};

struct ScanResult {
    std::vector<Candidate> candidates;
    std::vector<uint32_t> left_out;  // keywords of templates and macro languages (see above)
};

ScanResult scan(const syntax::Vec<syntax::Token>& toks);

}  // namespace corpus
