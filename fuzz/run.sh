#!/usr/bin/env bash
# Runs every fuzz target for a given time (default 60 s each, in parallel),
# starting from the seed corpora in fuzz/corpus. New inputs go to
# build/fuzz/corpus-<target>; crashes to build/fuzz/crashes-<target>.
#   fuzz/run.sh [SECONDS]          # each target for SECONDS
#   fuzz/run.sh --smoke            # a fixed number of runs per target (for tests)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/fuzz -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTEPFORGE_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzz_lexer fuzz_item fuzz_expr fuzz_expand >/dev/null
targets=(lexer item expr expand)
if [[ "${1:-}" == "--smoke" ]]; then
    # libFuzzer writes new inputs to the first corpus directory: a scratch
    # one, so that a test run leaves the seeds in the repository alone.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    for t in "${targets[@]}"; do
        # Every seed, then a fixed number of mutations: deterministic and quick.
        mkdir "$scratch/$t"
        build/fuzz/fuzz/fuzz_$t -runs=3000 -seed=1 -max_len=4096 -rss_limit_mb=4096 "$scratch/$t" fuzz/corpus/$t fuzz/regressions 2>&1 | tail -1
    done
    exit 0
fi
seconds=${1:-60}
pids=()
for t in "${targets[@]}"; do
    mkdir -p build/fuzz/corpus-$t build/fuzz/crashes-$t
    build/fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=4096 -timeout=10 \
        -artifact_prefix=build/fuzz/crashes-$t/ -print_final_stats=1 \
        build/fuzz/corpus-$t fuzz/corpus/$t >build/fuzz/log-$t.txt 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== ${targets[$i]}"; grep -E "stat::|Done|ERROR|crash" build/fuzz/log-${targets[$i]}.txt | tail -8
done
exit $status
