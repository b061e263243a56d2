// Formatting through an installed rustfmt.
#pragma once

#include "base/optional.h"
#include <string>

namespace stepforge::cli {

// `rustfmt --edition 2021` run on `source` (found on PATH, never through a
// shell); nothing when it cannot be run or does not succeed.
syntax::Optional<std::string> run_rustfmt(const std::string& source);

}  // namespace stepforge::cli
