// What the C ABI's entry point (entry.cpp) calls. Plain C types only: the
// entry is compiled on its own, with exceptions, and should parse next to
// no headers.
#pragma once

#include "ffi.h"

namespace stepforge {

// The derive's answer to the host's records, published (see publish.h).
// Throws only when memory runs out or on a failure raise.h names.
SfOutput derive_records(const SfToken* input, size_t count);
// `compile_error!` at the call site, naming `what`, published.
SfOutput error_records(const char* what, const SfToken* input, size_t count);
// The answer when even an error cannot be published (out of memory):
// static records, no owner.
SfOutput last_resort() noexcept;

}  // namespace stepforge
