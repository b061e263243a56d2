// rustc-style error reports against the source file the tokens came from.
#pragma once

#include <string>
#include <vector>

#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/token.h"

namespace stepforge::cli {

// The text the tokens were lexed from, and the table their span ids index.
struct SourceFile {
    std::string name;  // as shown after `-->`
    std::string text;
    syntax::SpanTable spans;
};

// One block per message:
//   error: <message>
//    --> <file>:<line>:<col>
//     |
//   <line> | <source line>
//     |   ^^^^
// followed by a blank line. Lines and columns are 1-based, columns count
// characters; carets run from the start span's start to the end span's
// end, clipped to the start line. A message without a known span prints
// its first line only.
std::string render(const SourceFile& src, const syntax::ErrorMessage& m);

// Removes the top-level `compile_error! { "message" }` calls from `ts` and
// returns their messages, spanned from the macro name to the literal.
syntax::Vec<syntax::ErrorMessage> take_compile_errors(syntax::TokenStream& ts);

}  // namespace stepforge::cli
