# Sourced by the bench/*.sh scripts: paths, tool installs, and the scratch
# cargo config that points crates.io at Debian's crate directory, so that
# derive_builder and its dependencies build offline. Nothing here touches
# the repository's own cargo setup: the config lives in the scratch dir.
#
# BENCH_DIR (default: target/bench of this repository) holds every
# generated crate, target directory and result file.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_DIR=${BENCH_DIR:-$REPO/target/bench}
DEBIAN_REGISTRY=/usr/share/cargo/registry
EXPAND=${EXPAND:-$REPO/build/release/stepforge-expand}
mkdir -p "$BENCH_DIR/results"

apt_install() {
    local sudo
    sudo=$([ "$(id -u)" = 0 ] || echo sudo)
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

need_hyperfine() {
    command -v hyperfine >/dev/null 2>&1 || apt_install hyperfine
}

need_derive_builder() {
    [ -d "$DEBIAN_REGISTRY"/derive_builder-0.9.0 ] || apt_install librust-derive-builder-dev
}

need_expand() {
    [ -x "$EXPAND" ] && return
    cmake -S "$REPO" -B "$REPO/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$REPO/build/release" -j8 --target stepforge-expand >/dev/null
}

# Whether perf can count user-mode instructions here. On a virtual machine
# without a PMU, perf runs and exits 0 but reports "<not supported>".
can_count_instructions() {
    command -v perf >/dev/null 2>&1 &&
        perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -Eq '^[0-9]+,'
}

# Writes DIR/.cargo/config.toml: crates.io is replaced by Debian's crates.
scratch_cargo_config() {
    mkdir -p "$1/.cargo"
    cat >"$1/.cargo/config.toml" <<EOF
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$DEBIAN_REGISTRY"
EOF
}

# Both sides of every comparison build the same way.
export CARGO_INCREMENTAL=0
unset RUSTC_WRAPPER RUSTFLAGS CARGO_BUILD_RUSTFLAGS CARGO_TARGET_DIR

# Runs hyperfine ROUNDS times over the same commands, RUNS runs each per
# round, so that a change of the machine's load falls on every command
# alike; each round's JSON goes to PREFIX.N.json. Arguments after the
# prefix are passed to hyperfine.
rounds() {
    local prefix=$1 round
    shift
    for round in $(seq "$ROUNDS"); do
        echo "== round $round of $ROUNDS"
        hyperfine --runs "$RUNS" --export-json "$prefix.$round.json" "$@"
    done
}

# Median, min, max and count of each command's times over the given
# hyperfine JSON files, as a JSON object by command name.
merged() {
    python3 - "$@" <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
print(json.dumps({c: {"median": statistics.median(t), "min": min(t), "max": max(t), "runs": len(t)}
                  for c, t in times.items()}))
PY
}
