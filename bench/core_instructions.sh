#!/usr/bin/env bash
# User-mode instructions of one expansion through the C ABI (the core's
# whole run inside rustc: input records checked, the struct expanded, the
# output checked and published, then freed), for the benchmark structs of
# 10, 50 and 200 fields. Counted with perf around bench/expand_count: the
# count for 21 expansions minus the count for 1, over 20. Instruction
# counts move by far less than times on a shared machine, so this is the
# figure for comparing two versions of the core.
#
#   bench/core_instructions.sh
#
# Builds build/release (CMake Release: the core at the crate's levels) if
# needed. Needs perf (Debian's linux-perf) with perf_event_paranoid <= 2.
set -euo pipefail
source "$(dirname "$0")/common.sh"
if ! command -v perf >/dev/null 2>&1 || ! perf stat -x, -e instructions:u true >/dev/null 2>&1; then
    echo "perf cannot count instructions here" >&2
    exit 1
fi
cmake -S "$REPO" -B "$REPO/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REPO/build/release" -j"$(nproc)" --target expand_count >/dev/null
count=$REPO/build/release/bench/expand_count
instructions() { # fields reps
    perf stat -x, -e instructions:u "$count" "$1" "$2" 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}'
}
echo "| fields | instructions per expansion |"
echo "|---|---|"
for fields in 10 50 200; do
    one=$(instructions "$fields" 1)
    many=$(instructions "$fields" 21)
    echo "| $fields | $(( (many - one) / 20 )) |"
done
