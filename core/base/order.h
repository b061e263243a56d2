// min and max without <algorithm>, which every unity file of the core
// would otherwise parse for these two (docs/performance.md).
#pragma once

namespace syntax {

template <class T>
constexpr T min_of(T a, T b) {
    return b < a ? b : a;
}

template <class T>
constexpr T max_of(T a, T b) {
    return a < b ? b : a;
}

}  // namespace syntax
