// Errors as values: one or more messages, each with a start and an end span.
#pragma once

#include <new>
#include <utility>

#include "base/str.h"
#include "token.h"
#include "base/vec.h"

namespace syntax {

struct ErrorMessage {
    Str message;
    Span start;
    Span end;
};

struct Error {
    Vec<ErrorMessage> messages;  // primary first

    // Out of line (error.cpp): every TRY would otherwise inline the
    // destruction of a vector of strings.
    Error();
    Error(Str message, Span at);
    Error(Str message, Span start, Span end);
    Error(const Error&);
    Error(Error&&) noexcept;
    Error& operator=(const Error&);
    Error& operator=(Error&&) noexcept;
    ~Error();

    // Appends the other error's messages after this one's.
    void combine(Error other) {
        for (auto& m : other.messages) messages.push_back(std::move(m));
    }
    const Str& message() const { return messages.front().message; }

    // `compile_error! { "message" }` per message: the identifier and `!`
    // carry the start span, the braces and the literal the end span.
    TokenStream to_compile_error() const;
};

// A value or one error. A plain tagged union rather than std::variant:
// every rule returns one, and variant's machinery costs compile time in
// every file.
template <class T>
class [[nodiscard]] Result {
public:
    // By reference: a parameter by value would cost every return a second
    // move and a destructor.
    Result(T&& value) : ok_(true) { new (&value_) T(std::move(value)); }
    Result(const T& value) : ok_(true) { new (&value_) T(value); }
    Result(Error&& error) : ok_(false) { new (&error_) Error(std::move(error)); }
    Result(const Error& error) : ok_(false) { new (&error_) Error(error); }
    Result(const Result& o) : ok_(o.ok_) {
        if (ok_)
            new (&value_) T(o.value_);
        else
            new (&error_) Error(o.error_);
    }
    Result(Result&& o) noexcept : ok_(o.ok_) {
        if (ok_)
            new (&value_) T(std::move(o.value_));
        else
            new (&error_) Error(std::move(o.error_));
    }
    Result& operator=(Result o) noexcept {
        this->~Result();
        new (this) Result(std::move(o));
        return *this;
    }
    // Out of line: every TRY would inline both destructors.
    [[gnu::noinline]] ~Result() {
        if (ok_)
            value_.~T();
        else
            error_.~Error();
    }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    T& value() & { return value_; }
    T&& value() && { return std::move(value_); }
    const T& value() const& { return value_; }
    T& operator*() & { return value_; }
    const T& operator*() const& { return value_; }
    T&& operator*() && { return std::move(value_); }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    Error& error() & { return error_; }
    Error&& error() && { return std::move(error_); }
    const Error& error() const& { return error_; }

private:
    bool ok_;
    union {
        T value_;
        Error error_;
    };
};

struct Unit {};
using Status = Result<Unit>;
inline Status ok() { return Unit{}; }

}  // namespace syntax

// Early return of the error of a Result-valued expression. The `_s` forms
// bind the value: `TRY_ASSIGN(x, parse_x(p));`.
#define SYNTAX_CAT2(a, b) a##b
#define SYNTAX_CAT(a, b) SYNTAX_CAT2(a, b)
#define TRY(expr)                                              \
    do {                                                       \
        auto&& SYNTAX_CAT(try_r_, __LINE__) = (expr);          \
        if (!SYNTAX_CAT(try_r_, __LINE__).ok())                \
            return std::move(SYNTAX_CAT(try_r_, __LINE__)).error(); \
    } while (0)
#define TRY_ASSIGN(lhs, expr)                                  \
    auto SYNTAX_CAT(try_v_, __LINE__) = (expr);                \
    if (!SYNTAX_CAT(try_v_, __LINE__).ok())                    \
        return std::move(SYNTAX_CAT(try_v_, __LINE__)).error(); \
    lhs = std::move(SYNTAX_CAT(try_v_, __LINE__)).value()
