// The core's texts as the standard library's views, for the code around
// the core that uses <string> (the CLI, the tests); no unit of the core
// includes it.
#pragma once

#include <string_view>

#include "str_view.h"

namespace syntax {

inline std::string_view std_view(StrView v) { return std::string_view(v.data(), v.size()); }

}  // namespace syntax
