// Errors as values: one or more messages, each with a start and an end span.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "token.h"

namespace syntax {

struct ErrorMessage {
    std::string message;
    Span start;
    Span end;
};

struct Error {
    std::vector<ErrorMessage> messages;  // primary first

    Error() = default;
    Error(std::string message, Span at) { messages.push_back({std::move(message), at, at}); }
    Error(std::string message, Span start, Span end) { messages.push_back({std::move(message), start, end}); }

    // Appends the other error's messages after this one's.
    void combine(Error other) {
        for (auto& m : other.messages) messages.push_back(std::move(m));
    }
    const std::string& message() const { return messages.front().message; }

    // `compile_error! { "message" }` per message: the identifier and `!`
    // carry the start span, the braces and the literal the end span.
    TokenStream to_compile_error() const;
};

// A value or one error. Deliberately small: the parser and the derive use
// it on every path, so it must not allocate beyond its payload.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& value() const& { return std::get<0>(v_); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    Error& error() & { return std::get<1>(v_); }
    Error&& error() && { return std::get<1>(std::move(v_)); }
    const Error& error() const& { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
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
