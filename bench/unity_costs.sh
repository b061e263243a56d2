#!/usr/bin/env bash
# Measures the compile cost table of build.rs (`COSTS`): for each C++ source,
# the user-mode instructions g++ spends on it inside the unity file of its
# directory (that unity file with the source, minus without it), at -O1 and
# at -Og, in units of 10^8 as build.rs counts them. Prints the table in
# build.rs's syntax, to paste over the old one when the sources have changed
# a lot. Also prints what the unity file of each directory costs, and what
# an empty one costs (the headers), for UNIT_COST and SYNTAX_UNIT_COST. Instruction counts do not
# depend on the load, so the compiles run side by side.
#
#   bench/unity_costs.sh
#
# Needs perf (Debian's linux-perf) allowed to count user-mode instructions,
# on a machine with hardware counters.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
if ! can_count_instructions; then
    echo "perf cannot count instructions here (no hardware counters?)" >&2
    exit 1
fi
CXX=${CXX:-g++}
# As build.rs compiles every source but the throwing ones, which it puts in
# a unit of their own.
flags=(-std=c++17 -fPIC -DNDEBUG -pipe -fno-exceptions -funwind-tables -fno-lto)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() { # level, unity file [include dir]
    local level=("$1")
    [ "$1" = -O1 ] && level+=(-fno-tree-pta)  # as build.rs's -O1 units
    perf stat -x, -e instructions:u "$CXX" "${flags[@]}" "${level[@]}" ${3:+-I "$3"} -c "$2" -o "$2.$1.o" 2>&1 >/dev/null |
        awk -F, '/instructions/ {print $1}'
}
unity() { # output file, sources...
    local out=$1 src
    shift
    : >"$out"
    for src in "$@"; do echo "#include \"$PWD/$src\"" >>"$out"; done
}
# Counts one unity file at both levels into FILE.O1 and FILE.Og, in the background.
count() { # unity file [include dir]
    local level
    for level in -O1 -Og; do instructions "$level" "$@" >"$1${level#-}" & done
}
cost() { # instructions with, without
    local c=$((($1 - $2 + 50000000) / 100000000))
    echo $((c < 1 ? 1 : c))
}

for dir in syntax src; do
    mapfile -t sources < <(ls "$dir"/*.cpp | grep -vxF -f <(grep -v '^#' throwing_sources.txt))
    unity "$tmp/$dir.all.cpp" "${sources[@]}"
    count "$tmp/$dir.all.cpp"
    # The headers the directory's sources include, without any body (their
    # quoted includes resolve against the directory).
    for src in "${sources[@]}"; do grep -h '^#include' "$src"; done | sort -u >"$tmp/$dir.headers.cpp"
    count "$tmp/$dir.headers.cpp" "$PWD/$dir"
    for i in "${!sources[@]}"; do
        others=()
        for other in "${sources[@]}"; do [ "$other" = "${sources[$i]}" ] || others+=("$other"); done
        unity "$tmp/$dir.without$i.cpp" "${others[@]}"
        count "$tmp/$dir.without$i.cpp"
    done
done
wait

for dir in syntax src; do
    mapfile -t sources < <(ls "$dir"/*.cpp | grep -vxF -f <(grep -v '^#' throwing_sources.txt))
    for level in O1 Og; do
        echo "// $dir at -$level: all sources $(($(cat "$tmp/$dir.all.cpp$level") / 100000000)), headers only $(($(cat "$tmp/$dir.headers.cpp$level") / 100000000))"
    done
    for i in "${!sources[@]}"; do
        o1=$(cost "$(cat "$tmp/$dir.all.cppO1")" "$(cat "$tmp/$dir.without$i.cppO1")")
        og=$(cost "$(cat "$tmp/$dir.all.cppOg")" "$(cat "$tmp/$dir.without$i.cppOg")")
        echo "    (\"${sources[$i]}\", $o1, $og),"
    done
done
