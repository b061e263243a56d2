#!/usr/bin/env bash
# Clean build time of the derive itself: `cargo build --offline -j2` of a
# scratch crate that depends only on stepforge (this repository's package),
# against one that depends only on derive_builder (Debian's
# librust-derive-builder-dev, so syn, quote, proc-macro2 and darling are
# built too). Each run starts
# from an empty target directory (hyperfine --prepare), both with two jobs
# and incremental compilation off. Prints the medians and their ratio, then
# makes one `cargo build --timings` report per side. hyperfine runs in
# ROUNDS rounds of RUNS runs per side (default 3 x 2), so that the sides
# take turns on a machine whose load changes; medians are over all runs.
# BASELINE=<git revision> adds a third side, stepforge_baseline: the package
# of that revision, built in turn with the others, for before/after figures
# of a change. JOBS (default 2) sets the build's jobs.
#
#   bench/clean_build.sh
#   ROUNDS=5 RUNS=2 BENCH_DIR=/tmp/b bench/clean_build.sh
#   BASELINE=main ROUNDS=4 bench/clean_build.sh
#
# Installs hyperfine and librust-derive-builder-dev with apt-get if missing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
need_hyperfine
need_derive_builder

ROUNDS=${ROUNDS:-3}
RUNS=${RUNS:-2}
JOBS=${JOBS:-2}
BASELINE=${BASELINE:-}
dir=$BENCH_DIR/clean
scratch_cargo_config "$dir"

# An empty library crate depending on one derive crate, in its own workspace.
scratch_crate() { # name, dependency line
    mkdir -p "$dir/$1/src"
    printf '[package]\nname = "clean_%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n[dependencies]\n%s\n\n[workspace]\n' \
        "$1" "$2" >"$dir/$1/Cargo.toml"
    : >"$dir/$1/src/lib.rs"
    (cd "$dir/$1" && cargo generate-lockfile --offline -q)
}
# The crate as users get it from a registry: cargo's own package of this
# repository, unpacked. A path dependency on the repository itself would also
# time cargo listing every file under it, build trees included (a second
# or so of instructions in a checkout with CMake and cargo builds in it).
unpacked() { # source tree, destination
    (cd "$1" && cargo package --offline --allow-dirty --no-verify -q)
    rm -rf "$2" && mkdir -p "$2"
    tar xzf "$(ls -t "$1"/target/package/stepforge-[0-9]*.crate | head -1)" -C "$2"
    ls -d "$2"/stepforge-*
}
scratch_crate stepforge "stepforge = { path = \"$(unpacked "$REPO" "$dir/package")\" }"
sides=(stepforge derive_builder)
if [ -n "$BASELINE" ]; then
    rm -rf "$dir/baseline_source" && mkdir -p "$dir/baseline_source"
    git -C "$REPO" archive "$BASELINE" | tar x -C "$dir/baseline_source"
    scratch_crate stepforge_baseline "stepforge = { path = \"$(unpacked "$dir/baseline_source" "$dir/baseline_package")\" }"
    sides=(stepforge stepforge_baseline derive_builder)
fi
scratch_crate derive_builder 'derive_builder = "0.9"'

build() { echo "cd '$dir/$1' && cargo build --offline -q -j$JOBS"; }
prefix=$BENCH_DIR/results/clean_build
rm -f "$prefix".*.json
commands=()
for side in "${sides[@]}"; do
    # One untimed build per side warms the file cache. From scratch: an
    # unpacked package keeps its files' times, which may predate the last
    # build in this directory.
    rm -rf "$dir/$side/target"
    (cd "$dir/$side" && cargo build --offline -q -j$JOBS)
    commands+=(--prepare "rm -rf '$dir/$side/target'" -n "$side" "$(build "$side")")
done
rounds "$prefix" "${commands[@]}"

echo
echo "nproc: $(nproc); jobs: $JOBS; runs: $ROUNDS rounds x $RUNS"
merged "$prefix".*.json >"$prefix.json"
python3 - "$prefix.json" "${sides[@]}" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
print("| build | median s | min s | max s | runs |")
print("|---|---|---|---|---|")
for side in sys.argv[2:]:
    r = m[side]
    print(f"| {side} | {r['median']:.3f} | {r['min']:.3f} | {r['max']:.3f} | {r['runs']} |")
ratio = m["stepforge"]["median"] / m["derive_builder"]["median"]
print(f"\nstepforge / derive_builder (medians): {ratio:.2f}  (target: at most 0.50)")
if "stepforge_baseline" in m:
    b = m["stepforge_baseline"]["median"]
    print(f"stepforge / stepforge_baseline (medians): {m['stepforge']['median'] / b:.3f} ({m['stepforge']['median'] - b:+.3f} s)")
PY

# One timed build per side with cargo's own per-unit report.
for side in stepforge derive_builder; do
    rm -rf "$dir/$side/target"
    (cd "$dir/$side" && cargo build --offline -q -j$JOBS --timings >/dev/null 2>&1)
    cp "$dir/$side/target/cargo-timings/cargo-timing.html" "$BENCH_DIR/results/timings-$side.html"
done
echo "cargo --timings reports: $BENCH_DIR/results/timings-{stepforge,derive_builder}.html"
# The units of each report, longest first (one run: indicative only).
python3 - "$BENCH_DIR"/results/timings-{stepforge,derive_builder}.html <<'PY'
import json, sys
for path in sys.argv[1:]:
    text = open(path).read()
    start = text.index("const UNIT_DATA = ") + len("const UNIT_DATA = ")
    units = json.JSONDecoder().raw_decode(text[start:])[0]
    side = path.rsplit("timings-", 1)[1][:-len(".html")]
    print(f"\n{side}: units of the --timings run by duration (s)")
    for u in sorted(units, key=lambda u: -u["duration"]):
        print(f"  {u['duration']:6.2f}  {u['name']} {u['version']}{u['target']}")
PY
