#!/usr/bin/env bash
# `cargo check` time of the workloads of bench/gen_workloads.py: for each
# shape (10 structs x 50 fields, 100 x 10, 1 x 200), #[derive(Stepforge)]
# against the same code with the expansion pasted in (the derive's own
# cost: running the macro and handing its tokens to rustc), against the
# floor (a macro that returns the stored expansion text: what rustc spends
# on taking this code from any derive), and against derive_builder and
# plain structs. The dependencies are built once first;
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
    for variant in derive pasted floor derive_builder plain; do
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
print("| workload | derive s | pasted s | derive/pasted | net of no-op | floor/pasted | derive_builder s | plain s |")
print("|---|---|---|---|---|---|---|---|")
for shape in ("10x50", "100x10", "1x200"):
    d, p, f, b, n = (med[f"{shape}_{v}"] for v in ("derive", "pasted", "floor", "derive_builder", "plain"))
    print(f"| {shape} | {d:.3f} | {p:.3f} | {d / p:.3f} | {(d - noop) / (p - noop):.3f} | {f / p:.3f} | {b:.3f} | {n:.3f} |")
print("target: derive/pasted at most 1.02")
PY

# Wall time on a shared machine moves by several percent between runs;
# the user-mode instruction count of the same check moves by hundredths
# of a percent, so the derive's cost shows in it even when the machine is
# busy. Instructions are not time, though: they weigh the core's tight
# loops and rustc's cache-bound work alike. User-mode cycles are closer to
# the time and move less than it; both are counted, in COUNT_ROUNDS
# rounds (default 5) that take turns over the crates. Needs perf
# (Debian's linux-perf), perf_event_paranoid <= 2 and hardware counters.
# Without them (a virtual machine without a PMU), CHECK_CALLGRIND=1 counts
# the instructions of one round of the derive, pasted and floor checks
# under valgrind's callgrind instead: some 50 times slower, and counted
# differently (each step of a `rep` string instruction counts), so only
# its own ratios compare. Skipped otherwise.
if can_count_instructions; then
    counter=perf
elif [ "${CHECK_CALLGRIND:-0}" = 1 ]; then
    command -v valgrind >/dev/null 2>&1 || apt_install valgrind
    counter=callgrind
else
    echo "perf cannot count instructions here: instruction counts skipped (CHECK_CALLGRIND=1 counts them with callgrind)"
    exit 0
fi
rounds=${COUNT_ROUNDS:-$([ $counter = perf ] && echo 5 || echo 1)}
echo
measures=$([ $counter = perf ] && echo "instructions and cycles" || echo instructions)
echo "User-mode $measures of each check, by $counter (millions; medians of $rounds rounds, cargo included):"
python3 - "$ws" "$rounds" "$counter" <<'PY'
import os, re, statistics, subprocess, sys, tempfile
ws, rounds, counter = sys.argv[1], int(sys.argv[2]), sys.argv[3]
shapes = ("10x50", "100x10", "1x200")
variants = ("derive", "pasted", "floor", "derive_builder", "plain")
if counter == "callgrind":
    variants = variants[:3]
crates = [f"{s}_{v}" for s in shapes for v in variants]
counts = {}
def run(wrapper, crate):
    cmd = wrapper + ["cargo", "check", "--offline", "-q", "-j2", "-p", f"wl_{crate}"]
    return subprocess.run(cmd, cwd=ws, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, check=True).stderr
def count(crate, touch=True):
    if touch:
        os.utime(f"{ws}/wl_{crate}/src/lib.rs")
    if counter == "callgrind":
        # Every process of the check (cargo, rustc) reports its own total.
        with tempfile.TemporaryDirectory() as tmp:
            out = run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                       f"--callgrind-out-file={tmp}/cg.%p"], crate)
        total = sum(int(n.replace(",", "")) for n in re.findall(r"Collected : ([0-9,]+)", out))
        return total, 0
    got = {}
    for line in run(["perf", "stat", "-x,", "-e", "instructions:u,cycles:u"], crate).splitlines():
        f = line.split(",")
        if len(f) > 2 and f[2].startswith(("instructions", "cycles")):
            got[f[2].split(":")[0]] = int(f[0])
    return got["instructions"], got["cycles"]
for _ in range(rounds):
    counts.setdefault("noop", []).append(count("1x200_plain", touch=False))
    for crate in crates:
        counts.setdefault(crate, []).append(count(crate))
med = {c: tuple(statistics.median(x[k] for x in v) / 1e6 for k in (0, 1)) for c, v in counts.items()}
for k, what in ((0, "instructions"), (1, "cycles"))[: 2 if counter == "perf" else 1]:
    print(f"\n{what}:")
    print("| workload | derive | pasted | derive/pasted | net of no-op | floor | floor/pasted | derive_builder | plain |")
    print("|---|---|---|---|---|---|---|---|---|")
    z = med["noop"][k]
    for s in shapes:
        d, p, f = (med[f"{s}_{v}"][k] for v in variants[:3])
        b, n = (f"{med[f'{s}_{v}'][k]:.0f}" if f"{s}_{v}" in med else "-" for v in ("derive_builder", "plain"))
        print(f"| {s} | {d:.0f} | {p:.0f} | {d / p:.3f} | {(d - z) / (p - z):.3f} | {f:.0f} | {f / p:.3f} | {b} | {n} |")
    print(f"no-op check: {z:.0f} M {what}")
PY
