// The checks every output token passes before it is published: the host
// rebuilds each token with rustc's constructors, which panic on text that
// is not one valid token (and, for literals, report it first).
#pragma once

#include <cstdint>
#include "base/str_view.h"

#include "base/str.h"
#include "syntax/token.h"

namespace stepforge {

// Whether `c` is one of rustc's punctuation characters.
bool is_punct_char(char c);

// The lexer's exact rules, with the identifiers already found valid
// remembered (an expansion repeats the same few names thousands of times).
class OutputCheck {
public:
    bool valid(syntax::TokenKind kind, syntax::StrView text) {
        switch (kind) {
        case syntax::TokenKind::Punct: return text.size() == 1 && is_punct_char(text[0]);
        case syntax::TokenKind::Ident: return !text.empty() && valid_ident(text);
        case syntax::TokenKind::Literal: return valid_literal(text);
        case syntax::TokenKind::Group: break;
        }
        return false;
    }
    // The message naming an invalid token.
    static syntax::Str problem(syntax::StrView text);

private:
    // Out of the token loop: literals are few.
    [[gnu::noinline]] static bool valid_literal(syntax::StrView text);
    bool valid_ident(syntax::StrView text);

    // The identifiers already found valid, by a hash of their text:
    // comparing a text with a remembered one costs a fraction of checking
    // it again. The texts point into the output, which does not change
    // while it is published. Only the entries marked in `set_` are read,
    // so the table itself is left unset: zeroing it cost a small expansion
    // as much as its checks.
    struct Seen {
        const char* text;
        size_t size;
    };
    Seen valid_[1024];              // indexed by 10 bits; unset until marked
    uint64_t set_[1024 / 64] = {};  // which entries of valid_ are set
};

}  // namespace stepforge
