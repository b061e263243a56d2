// Rust source text from tokens, without outside tools: four-space
// indentation inside braces, one item or statement per line, and spacing
// that never joins tokens that were separate.
#pragma once

#include <string>

#include "syntax/token.h"

namespace stepforge::cli {

std::string format_tokens(const syntax::TokenStream& ts);

}  // namespace stepforge::cli
