// The C ABI's entry point. Nothing thrown escapes it: a failure becomes one
// `compile_error!` at the call site. This and base/raise.cpp are the only
// sources compiled with exceptions (see base/raise.h).
#include <exception>

#include "entry.h"

extern "C" SfOutput stepforge_derive(const SfToken* input, size_t count) {
    try {
        try {
            return stepforge::derive_records(input, count);
        } catch (const std::exception& e) {
            return stepforge::error_records(e.what(), input, count);
        } catch (...) {
            return stepforge::error_records("unknown exception", input, count);
        }
    } catch (...) {
        return stepforge::last_resort();
    }
}
