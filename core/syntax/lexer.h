// Lexing Rust source text into tokens, as rustc hands them to a macro.
#pragma once

#include "base/str_view.h"

#include "error.h"
#include "token.h"
#include "base/vec.h"

namespace syntax {

// Byte ranges of lexed text. When a table is given, every token gets a new
// span id naming its range (ids start at 1: 0 stays the call site).
struct SpanTable {
    struct Range {
        uint32_t lo;
        uint32_t hi;
    };
    Vec<Range> ranges;  // ranges[id - 1]

    Span add(uint32_t lo, uint32_t hi) {
        ranges.push_back({lo, hi});
        return Span{static_cast<uint32_t>(ranges.size())};
    }
    const Range* find(Span s) const { return s.id == 0 || s.id > ranges.size() ? nullptr : &ranges[s.id - 1]; }
};

// Tokens of `src`: comments dropped, doc comments turned into `#[doc = ".."]`
// (`#![doc = ".."]` for inner ones), delimiters balanced into groups. An
// error names the offending position (as a span of the table, or the call
// site without one).
Result<TokenStream> lex(syntax::StrView src, SpanTable* spans = nullptr);

}  // namespace syntax
