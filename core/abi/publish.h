// Publication of the derive's output as the C ABI's records (ffi.h), for
// stepforge_derive and for the tests of what it publishes.
#pragma once

#include <cstddef>

#include "syntax/token.h"
#include "ffi.h"

namespace stepforge {

// The records of `stream`, owned by the result until stepforge_free. The
// host's input records tell which tokens are copies of its own. Every token
// is checked as it is published: the first one rustc could not build turns
// the whole answer into an internal error naming it. Throws only when
// memory runs out or on a failure raise.h names (a text over 4 GiB).
SfOutput publish_output(syntax::TokenStream stream, const SfToken* input, size_t count);

}  // namespace stepforge
