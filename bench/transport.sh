#!/usr/bin/env bash
# Transport cost: how long host/records.rs takes to build the output token stream
# from the core's flat records, per output token, against rustc parsing the
# same output from its text (which would give every token the call-site
# span), and against that parse followed by putting the spans back (on
# every token, or only where a token's span is not the call site). The
# timing runs inside one proc-macro invocation of bench/transport (which
# includes host/records.rs and links the core unchanged) on structs of 10, 50
# and 200 fields (bench/gen_workloads.py's field mix), and prints a table.
# The proc macro is built as cargo builds proc macros by default (opt-level
# 0, as users get the host), then again at opt-level 3 for comparison.
#
# BASELINE=<git revision> adds the same measure on that revision's
# bench/transport (its host and core), and the two sides take turns for
# ROUNDS rounds (default 5; 1 without a baseline), so that a change of the
# machine's load falls on both alike; figures are medians over the rounds.
#
#   bench/transport.sh
#   BASELINE=b7d7de2 bench/transport.sh
#   STEPFORGE_TRANSPORT_RUNS=21 BENCH_DIR=/tmp/b bench/transport.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"

BASELINE=${BASELINE:-}
dir=$BENCH_DIR/transport
sides=(current)
if [ -n "$BASELINE" ]; then
    rm -rf "$dir/baseline_source" && mkdir -p "$dir/baseline_source"
    git -C "$REPO" archive "$BASELINE" | tar x -C "$dir/baseline_source"
    sides+=(baseline)
fi
ROUNDS=${ROUNDS:-$([ -n "$BASELINE" ] && echo 5 || echo 1)}

# One probe crate per side, on the same structs.
probe() {
    local side=$1 bench=$2
    mkdir -p "$dir/$side/src"
    cat >"$dir/$side/Cargo.toml" <<EOF
[package]
name = "transport_probe"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
stepforge_transport_bench = { path = "$bench" }

[workspace]
EOF
    python3 - "$REPO/bench" >"$dir/$side/src/lib.rs" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from gen_workloads import fields, struct_text
print("#![allow(dead_code)]\nuse stepforge_transport_bench::TransportBench;\n")
for n in (10, 50, 200):
    print(struct_text(f"Wide{n}", fields(n), "TransportBench", True))
PY
}
probe current "$REPO/bench/transport"
[ -n "$BASELINE" ] && probe baseline "$dir/baseline_source/bench/transport"

export STEPFORGE_TRANSPORT_RUNS=${STEPFORGE_TRANSPORT_RUNS:-11}
log=$BENCH_DIR/results/transport.log
: >"$log"
for opt in 0 3; do
    export CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL=$opt
    # Build the macros (untimed), then expand each probe once more to measure.
    for side in "${sides[@]}"; do
        (cd "$dir/$side" && cargo check --offline -q -j2 2>/dev/null)
    done
    for round in $(seq "$ROUNDS"); do
        for side in "${sides[@]}"; do
            touch "$dir/$side/src/lib.rs"
            (cd "$dir/$side" && cargo check --offline -q -j2 2>&1) |
                sed -n "s/^TRANSPORT /side=$side opt=$opt round=$round /p" | tee -a "$log"
        done
    done
done

echo
echo "nproc: $(nproc); medians of $STEPFORGE_TRANSPORT_RUNS runs per figure, and of $ROUNDS rounds; ns per output token"
python3 - "$log" <<'PY'
import statistics, sys
rows = [dict(w.split("=", 1) for w in line.split()) for line in open(sys.argv[1])
        if all("=" in w for w in line.split())]
rows = [r for r in rows if "struct" in r]
keys = []
for r in rows:
    if (r["side"], r["opt"], r["struct"]) not in keys:
        keys.append((r["side"], r["opt"], r["struct"]))

def median(side, opt, struct, field):
    values = [r.get(field, "-") for r in rows if (r["side"], r["opt"], r["struct"]) == (side, opt, struct)]
    if any(v == "-" for v in values):
        return "-"
    return f"{statistics.median(float(v) for v in values):g}"

print("| side | host opt-level | struct | output tokens | records | user spans % | core ns | rebuild ns | parse ns | parse+respan ns | parse+sparse ns | rebuild/parse | rebuild ms |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
for side, opt, struct in keys:
    m = lambda field: median(side, opt, struct, field)
    ratio = float(m("rebuild_ns")) / float(m("parse_ns"))
    print(f"| {side} | {opt} | {struct} | {m('tokens')} | {m('records')} | {m('user_span_pct')} | {m('core_ns')} | "
          f"{m('rebuild_ns')} | {m('parse_ns')} | {m('respan_ns')} | {m('sparse_ns')} | {ratio:.2f} | {m('rebuild_ms')} |")
if any(side == "baseline" for side, _, _ in keys):
    print("\n| host opt-level | struct | rebuild ms, baseline | rebuild ms, current | current / baseline |")
    print("|---|---|---|---|---|")
    for side, opt, struct in keys:
        if side != "current":
            continue
        now, base = float(median(side, opt, struct, "rebuild_ms")), float(median("baseline", opt, struct, "rebuild_ms"))
        print(f"| {opt} | {struct} | {base:g} | {now:g} | {now / base:.3f} |")
PY
