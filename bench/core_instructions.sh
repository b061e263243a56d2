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
# needed. Counts with perf (Debian's linux-perf, perf_event_paranoid <= 2)
# where the machine has hardware counters, else with valgrind's callgrind
# (a virtual machine without a PMU). The two count differently (callgrind
# counts each step of a `rep` string instruction, so large copies weigh
# more): compare only counts taken with the same counter, as printed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cmake -S "$REPO" -B "$REPO/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$REPO/build/release" -j"$(nproc)" --target expand_count >/dev/null
count=$REPO/build/release/bench/expand_count
if can_count_instructions; then
    counter=perf
    instructions() { # fields reps
        perf stat -x, -e instructions:u "$count" "$1" "$2" 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}'
    }
else
    command -v valgrind >/dev/null 2>&1 || apt_install valgrind
    counter=callgrind
    profile=$(mktemp)
    trap 'rm -f "$profile"' EXIT
    instructions() { # fields reps
        valgrind --tool=callgrind --callgrind-out-file="$profile" "$count" "$1" "$2" 2>&1 >/dev/null |
            awk '/Collected :/ {print $NF}'
    }
fi
echo "counted with $counter"
echo "| fields | instructions per expansion |"
echo "|---|---|"
for fields in 10 50 200; do
    one=$(instructions "$fields" 1)
    many=$(instructions "$fields" 21)
    echo "| $fields | $(( (many - one) / 20 )) |"
done
