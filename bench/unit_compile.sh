#!/usr/bin/env bash
# The C++ compiles of a clean build at two jobs, one by one: user seconds
# of each unity file that the crate's build script writes at -j2 (where
# neighbouring units of the same flags join), compiled by the command line
# the build script kept beside it. This tree's package and that of each
# revision given are built once with `cargo build -j2`, then their unity
# files compile in turn for ROUNDS rounds (default 3), so that a change in
# the machine's load reaches every side alike. Prints each file's mean.
# The two longest run side by side in the build: the longer one is what
# the clean build waits for.
#
#   bench/unit_compile.sh              # this tree
#   ROUNDS=5 bench/unit_compile.sh b7d7de2 main
set -euo pipefail
source "$(dirname "$0")/common.sh"
ROUNDS=${ROUNDS:-3}
work=$BENCH_DIR/unit_compile
rm -rf "$work" && mkdir -p "$work"

# A revision's package as cargo packs it (the working tree for "."), built
# at two jobs; prints the build script's output folder.
build_side() { # name, revision
    local src=$work/src-$1 pkg=$work/pkg-$1
    if [ "$2" = . ]; then src=$REPO; else
        mkdir -p "$src" && git -C "$REPO" archive "$2" | tar x -C "$src"
    fi
    (cd "$src" && cargo package --offline --allow-dirty --no-verify -q)
    mkdir -p "$pkg" && tar xzf "$(ls -t "$src"/target/package/stepforge-[0-9]*.crate | head -1)" -C "$pkg"
    local dir
    dir=$(ls -d "$pkg"/stepforge-*)
    # A workspace of its own: the default BENCH_DIR lies inside this one.
    grep -q '^\[workspace\]' "$dir/Cargo.toml" || printf '\n[workspace]\n' >>"$dir/Cargo.toml"
    (cd "$dir" && CARGO_TARGET_DIR="$work/target-$1" cargo build --offline -q -j2)
    dirname "$(ls "$work/target-$1"/debug/build/stepforge-*/out/*.flags | head -1)"
}

sides=(this) revisions=(.)
for rev in "$@"; do sides+=("$rev") revisions+=("$rev"); done
outs=()
for i in "${!sides[@]}"; do outs+=("$(build_side "${sides[$i]}" "${revisions[$i]}")"); done

times=$work/times.txt
: >"$times"
for _ in $(seq "$ROUNDS"); do
    for i in "${!sides[@]}"; do
        out=${outs[$i]}
        for flags in "$out"/*.flags; do
            unit=$(basename "$flags" .flags)
            # The kept line is the compiler with its flags; the package's
            # folder is in it, as the build script gave it.
            read -r -a line <"$flags" || true  # no newline at its end
            (cd "$out" && /usr/bin/time -f "${sides[$i]} $unit %U" "${line[@]}" -c "$unit.cpp" -o "$work/$unit.o") \
                2>>"$times"
        done
    done
done
echo "| side | unity file | user s, mean of $ROUNDS |"
echo "|---|---|---|"
awk 'NF == 3 { s[$1 " | " $2] += $3; n[$1 " | " $2]++ }
     END { for (k in s) printf "| %s | %.3f |\n", k, s[k] / n[k] }' "$times" | sort
