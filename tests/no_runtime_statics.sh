#!/bin/sh
# The core is compiled without exceptions (see core/base/raise.h), so a
# function-local static built at run time would keep its guard taken if
# its initialiser ran out of memory, and every later expansion would fail
# or hang on it. Nor may anything be built when rustc loads the macro. In
# the archive such code shows as a reference to the guard functions or to
# __cxa_atexit, or as a load-time initialiser.
#
#   tests/no_runtime_statics.sh libstepforge_core.a
set -eu
found=$(nm -A "$1" | grep -E '__cxa_guard_acquire|__cxa_atexit|_GLOBAL__sub_I_' || true)
if [ -n "$found" ]; then
    echo "statics built at run time:"
    echo "$found"
    exit 1
fi
