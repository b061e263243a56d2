/*
 * Throws the core's failures as exceptions derived from std::exception, so one handler can read
 * any message through what().
 */
#include "raise.h"

#include <exception>
#include <new>

namespace syntax {

namespace {

struct Failure : std::exception {
    // Keeps the pointer, not a copy, so the text must outlive the exception.
    explicit Failure(const char* what) : what_(what) {}
    const char* what() const noexcept override { return what_; }
    const char* what_;
};

}  // namespace

void raise_failure(const char* what) { throw Failure(what); }

void raise_bad_array_new_length() { throw std::bad_array_new_length(); }

}  // namespace syntax
