// A fixed table of N values, filled at compile time by a constexpr
// function: std::array without <array>, whose parse (with <compare> and
// the range helpers) every unity file would pay.
#pragma once

#include <cstddef>

namespace syntax {

template <class T, size_t N>
struct Table {
    T of[N];
    constexpr T& operator[](size_t i) { return of[i]; }
    constexpr const T& operator[](size_t i) const { return of[i]; }
    static constexpr size_t size() { return N; }
    constexpr const T* begin() const { return of; }
    constexpr const T* end() const { return of + N; }
};

}  // namespace syntax
