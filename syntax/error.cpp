/*
 * Renders an error as tokens, one braced macro call per message in stored order; without messages
 * the stream stays empty.
 */
#include "error.h"

namespace syntax {

TokenStream Error::to_compile_error() const {
    TokenStream out;
    for (const auto& m : messages) {
        out.ident("compile_error", m.start);
        out.punct('!', Spacing::Alone, m.start);
        size_t g = out.open_group(Delimiter::Brace, m.end);
        out.string_literal(m.message, m.end);
        out.close_group(g);
    }
    return out;
}

}  // namespace syntax
