// Token templates in the spirit of Rust's quote!: Rust-like text lexed
// once, with `#name` interpolations and `#( ... ) sep *` repetitions, filled
// per expansion, into a token stream or an Output. Every token the template
// writes carries the call-site span; into an Output, its fixed trees go as
// code printed when the template was compiled.
#pragma once

#include <initializer_list>
#include "base/str_view.h"

#include "base/str.h"
#include "base/vec.h"
#include "output.h"
#include "token.h"

namespace syntax {

// One interpolated value: a single stream, a list iterated by the
// repetitions that mention it, or output written in place (which only an
// Output takes: a token stream renders nothing for it).
struct Arg {
    syntax::StrView name;
    const TokenStream* one = nullptr;
    const Vec<TokenStream>* many = nullptr;
    const Output* written = nullptr;
    const Writer* writer = nullptr;

    Arg(syntax::StrView n, const TokenStream& v) : name(n), one(&v) {}
    Arg(syntax::StrView n, const Vec<TokenStream>& v) : name(n), many(&v) {}
    Arg(syntax::StrView n, const Output& v) : name(n), written(&v) {}
    Arg(syntax::StrView n, const Writer& v) : name(n), writer(&v) {}
};

// Meant to be a function-local static: it is compiled on first use and the
// compiled form kept for the life of the process. Its constructor only
// keeps the text, so such a static is initialised at load time, with no
// guard that a failed first use (out of memory) could leave taken.
class Template {
public:
    // `text` is the program's own; it must lex (checked by the unit tests).
    // A `const char*`: g++ does not initialise a static built from a
    // string_view at load time.
    constexpr explicit Template(const char* text) : text_(text) {}
    void render(TokenStream& out, std::initializer_list<Arg> args) const;
    void render(Output& out, std::initializer_list<Arg> args) const;
    TokenStream render(std::initializer_list<Arg> args) const {
        TokenStream out;
        render(out, args);
        return out;
    }

    // Compiled form: a flat program of fixed runs, group brackets,
    // interpolations and repetitions (whose body runs to `body_end`).
    struct Op {
        // First, so that a heap text's pointer is aligned: leak checkers
        // find the compiled templates' texts, which live as long as the
        // process, only through aligned pointers.
        Token tok;             // Open (delimiter); Repeat (separator, when has_sep)
        Str name;              // Var
        Code code;             // Fixed: a run of whole fixed trees, its tokens and its text
        uint32_t body_end = 0; // Repeat: index one past the body
        enum Kind : uint8_t { Fixed, Open, Close, Var, Repeat } kind = Fixed;
        bool has_sep = false;  // Repeat
    };

private:
    struct Program {
        Vec<Op> ops;
        // The Fixed ops' tokens and their texts, printed when compiled.
        Vec<Token> fixed;
        Str printed;
    };
    const Program& program() const;

    const char* text_;
    mutable const Program* program_ = nullptr;  // set once, atomically
};

}  // namespace syntax
