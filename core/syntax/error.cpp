/*
 * Builds errors from messages with spans and turns them into `compile_error!` calls, so that the
 * Rust compiler reports each message at its place.
 */
#include "error.h"

namespace syntax {

Error::Error() = default;
Error::Error(Str message, Span at) { messages.push_back({std::move(message), at, at}); }
Error::Error(Str message, Span start, Span end) { messages.push_back({std::move(message), start, end}); }
Error::Error(const Error&) = default;
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

TokenStream Error::to_compile_error() const {
    TokenStream out;
    for (const auto& m : messages) {
        out.ident("compile_error", m.start);
        out.punct('!', Spacing::Alone, m.start);
        // A macro call in braces needs no semicolon after it as an item, so the calls can simply
        // follow one another.
        size_t g = out.open_group(Delimiter::Brace, m.end);
        out.string_literal(m.message, m.end);
        out.close_group(g);
    }
    return out;
}

}  // namespace syntax
