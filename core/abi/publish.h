// Publication of the derive's output as the C ABI's records (ffi.h), for
// stepforge_derive and for the tests of what it publishes.
#pragma once

#include <cstddef>
#include "base/str_view.h"

#include "ffi.h"
#include "syntax/output.h"

namespace stepforge {

// The records of `output`, owned by the result until stepforge_free. The
// host's input records tell which tokens are copies of its own. Every token
// is checked as it is published: the first one rustc could not build turns
// the whole answer into an internal error naming it. Throws only when
// memory runs out or on a failure raise.h names.
SfOutput publish_output(syntax::Output output, const SfToken* input, size_t count);

// `compile_error! { "internal error in Stepforge: <what>" }` at the call site.
syntax::Output internal_error(syntax::StrView what);

}  // namespace stepforge
