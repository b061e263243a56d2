// One candidate's check: parse it, print the parsed node, lex the printed
// text again and compare the tokens with the original ones. Items also get
// their generics and where clause rendered from the parsed parts, as the
// derive does, and compared with the original header.
#pragma once

#include "base/optional.h"
#include <string>

#include "syntax/token.h"

namespace corpus {

struct Failure {
    std::string message;
    syntax::Span at;  // call site: at the end of the candidate
};

syntax::Optional<Failure> check_item(const syntax::TokenStream& item);
syntax::Optional<Failure> check_expr(const syntax::TokenStream& expr);

// First difference between two streams by kind, text, delimiter, group
// length and spacing (spans ignored). The last token's spacing is not
// compared: it depends on what followed the candidate in its file.
syntax::Optional<Failure> compare(const syntax::TokenStream& want, const syntax::TokenStream& got);

}  // namespace corpus
