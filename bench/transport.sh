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
#   bench/transport.sh
#   STEPFORGE_TRANSPORT_RUNS=21 BENCH_DIR=/tmp/b bench/transport.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"

dir=$BENCH_DIR/transport
mkdir -p "$dir/src"
cat >"$dir/Cargo.toml" <<EOF
[package]
name = "transport_probe"
version = "0.0.0"
edition = "2021"
publish = false

[dependencies]
stepforge_transport_bench = { path = "$REPO/bench/transport" }

[workspace]
EOF
python3 - "$REPO/bench" >"$dir/src/lib.rs" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from gen_workloads import fields, struct_text
print("#![allow(dead_code)]\nuse stepforge_transport_bench::TransportBench;\n")
for n in (10, 50, 200):
    print(struct_text(f"Wide{n}", fields(n), "TransportBench", True))
PY

export STEPFORGE_TRANSPORT_RUNS=${STEPFORGE_TRANSPORT_RUNS:-11}
log=$BENCH_DIR/results/transport.log
: >"$log"
for opt in 0 3; do
    # Build the macro (untimed), then expand the probe once more to measure.
    (cd "$dir" && CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL=$opt cargo check --offline -q -j2 2>/dev/null)
    touch "$dir/src/lib.rs"
    (cd "$dir" && CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL=$opt cargo check --offline -q -j2 2>&1) |
        sed -n "s/^TRANSPORT /opt=$opt /p" | tee -a "$log"
done

echo
echo "nproc: $(nproc); medians of $STEPFORGE_TRANSPORT_RUNS runs per figure; ns per output token"
python3 - "$log" <<'PY'
import sys
rows = [dict(w.split("=", 1) for w in line.split()) for line in open(sys.argv[1])
        if all("=" in w for w in line.split())]
print("| host opt-level | struct | output tokens | records | user spans % | core ns | rebuild ns | parse ns | parse+respan ns | parse+sparse ns | rebuild/parse | rebuild ms |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
for r in rows:
    if "struct" not in r:
        continue
    ratio = float(r["rebuild_ns"]) / float(r["parse_ns"])
    print(f"| {r['opt']} | {r['struct']} | {r.get('tokens', r['records'])} | {r['records']} | {r['user_span_pct']} | {r['core_ns']} | "
          f"{r['rebuild_ns']} | {r['parse_ns']} | {r['respan_ns']} | {r['sparse_ns']} | {ratio:.2f} | {r['rebuild_ms']} |")
PY
