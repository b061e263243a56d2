// The core's few throws, out of line. The core is compiled without C++
// exceptions (a cheaper compile in every clean build), except for
// this file's source and the C ABI's entry (abi/entry.cpp), which catches
// whatever is thrown here or by operator new. An exception passes through
// the frames in between without running their cleanups: the failed
// expansion's memory is left behind, and nothing else is, since the core
// keeps no state across expansions that a half-done one could break.
#pragma once

namespace syntax {

// What the core throws for its own failures; `what()` is the message.
[[noreturn]] void raise_failure(const char* what);
// The size of an allocation overflows.
[[noreturn]] void raise_bad_array_new_length();

}  // namespace syntax
