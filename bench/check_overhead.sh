#!/usr/bin/env bash
# `cargo check` time of the workloads of bench/gen_workloads.py: for each
# shape (10 structs x 50 fields, 100 x 10, 1 x 200), #[derive(Stepforge)]
# against the same code with the expansion pasted in (the derive's own
# cost: running the macro and handing its tokens to rustc), and against
# derive_builder and plain structs. The dependencies are built once first;
# each timed run rechecks only the workload crate (`touch src/lib.rs` in
# hyperfine's --prepare, then `cargo check -p CRATE -j2`). Also times a
# no-op `cargo check` (cargo's fixed cost, included in every figure) and
# prints the derive/pasted ratio both raw and net of it. hyperfine runs in
# ROUNDS rounds of RUNS runs per crate (default 5 x 2), so that the
# variants take turns on a machine whose load changes; medians are over
# all runs.
#
#   bench/check_overhead.sh
#   ROUNDS=10 RUNS=2 BENCH_DIR=/tmp/b bench/check_overhead.sh
#
# Then counts the user-mode instructions of each check with perf (when
# perf may count them here): a figure that a busy machine does not move.
#
# Builds build/release/stepforge-expand with CMake if missing; installs
# hyperfine and librust-derive-builder-dev with apt-get if missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_hyperfine
need_derive_builder
need_expand

ROUNDS=${ROUNDS:-5}
RUNS=${RUNS:-2}
ws=$BENCH_DIR/workloads
rm -rf "$ws"
python3 "$REPO/bench/gen_workloads.py" "$ws" --expand "$EXPAND" >/dev/null
cd "$ws"
cargo check --offline -q -j2

check() { echo "cargo check --offline -q -j2 -p wl_$1"; }
touch_cmd() { echo "touch '$ws/wl_$1/src/lib.rs'"; }

prefix=$BENCH_DIR/results/check
rm -f "$prefix".*.json
args=(--warmup 1 -n noop "$(check 1x200_plain)")
for shape in 10x50 100x10 1x200; do
    for variant in derive pasted derive_builder plain; do
        crate=${shape}_$variant
        args+=(--prepare "$(touch_cmd "$crate")" -n "$crate" "$(check "$crate")")
    done
done
# hyperfine pairs --prepare options with commands in order; the no-op one
# touches nothing.
rounds "$prefix" --prepare true "${args[@]}"
merged "$prefix".*.json >"$prefix.json"

echo
echo "nproc: $(nproc); runs: $ROUNDS rounds x $RUNS"
python3 - "$prefix.json" <<'PY'
import json, sys
med = {c: r["median"] for c, r in json.load(open(sys.argv[1])).items()}
noop = med["noop"]
print(f"no-op cargo check: {noop:.3f} s")
print("| workload | derive s | pasted s | derive/pasted | net of no-op | derive_builder s | plain s |")
print("|---|---|---|---|---|---|---|")
for shape in ("10x50", "100x10", "1x200"):
    d, p, b, n = (med[f"{shape}_{v}"] for v in ("derive", "pasted", "derive_builder", "plain"))
    print(f"| {shape} | {d:.3f} | {p:.3f} | {d / p:.3f} | {(d - noop) / (p - noop):.3f} | {b:.3f} | {n:.3f} |")
print("target: derive/pasted at most 1.02")
PY

# Wall time on a shared machine moves by several percent between runs;
# the user-mode instruction count of the same check moves by hundredths
# of a percent, so the derive's cost shows in it even when the machine is
# busy. Needs perf (Debian's linux-perf) and perf_event_paranoid <= 2;
# skipped otherwise.
if ! command -v perf >/dev/null 2>&1 || ! perf stat -x, -e instructions:u true >/dev/null 2>&1; then
    echo "perf cannot count instructions here: instruction counts skipped"
    exit 0
fi
echo
echo "User-mode instructions of each check (millions; median of 3, cargo included):"
instructions() { # crate
    local i
    for i in 1 2 3; do
        touch "$ws/wl_$1/src/lib.rs"
        perf stat -x, -e instructions:u cargo check --offline -q -j2 -p "wl_$1" 2>&1 >/dev/null |
            awk -F, '/instructions/ {print $1}'
    done | sort -n | sed -n 2p
}
noop_ins=$(for i in 1 2 3; do perf stat -x, -e instructions:u cargo check --offline -q -j2 -p wl_1x200_plain 2>&1 >/dev/null | awk -F, '/instructions/ {print $1}'; done | sort -n | sed -n 2p)
echo "| workload | derive | pasted | derive/pasted | net of no-op | derive_builder | plain |"
echo "|---|---|---|---|---|---|---|"
for shape in 10x50 100x10 1x200; do
    d=$(instructions "${shape}_derive"); p=$(instructions "${shape}_pasted")
    b=$(instructions "${shape}_derive_builder"); n=$(instructions "${shape}_plain")
    python3 -c "d,p,b,n,z=$d,$p,$b,$n,$noop_ins; m=1e6; print(f'| $shape | {d/m:.0f} | {p/m:.0f} | {d/p:.3f} | {(d-z)/(p-z):.3f} | {b/m:.0f} | {n/m:.0f} |')"
done
echo "no-op check: $((noop_ins / 1000000)) M instructions"

