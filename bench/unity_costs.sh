#!/usr/bin/env bash
# Measures the compile cost table of build.rs (`COSTS`): for each C++ source,
# the user-mode instructions g++ spends on it inside the unity file of its
# directory (that unity file with the source, minus without it), in units
# of 10^8 as build.rs counts them. Prints the table in build.rs's syntax,
# to paste over the old one when the sources have changed a lot. Also
# prints what an empty unity file of each directory costs (the headers),
# for UNIT_COST and SYNTAX_UNIT_COST.
#
#   bench/unity_costs.sh
#
# Needs perf (Debian's linux-perf) allowed to count user-mode instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=${CXX:-g++}
flags=(-std=c++17 -O1 -fPIC -DNDEBUG -pipe)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() { # unity file [include dir]
    perf stat -x, -e instructions:u "$CXX" "${flags[@]}" ${2:+-I "$2"} -c "$1" -o "$tmp/unit.o" 2>&1 >/dev/null |
        awk -F, '/instructions/ {print $1}'
}
unity() { # output file, sources...
    local out=$1 src
    shift
    : >"$out"
    for src in "$@"; do echo "#include \"$PWD/$src\"" >>"$out"; done
}

for dir in syntax src; do
    mapfile -t sources < <(ls "$dir"/*.cpp)
    unity "$tmp/all.cpp" "${sources[@]}"
    all=$(instructions "$tmp/all.cpp")
    # The headers the directory's sources include, without any body (their
    # quoted includes resolve against the directory).
    for src in "${sources[@]}"; do grep -h '^#include' "$src"; done | sort -u >"$tmp/headers.cpp"
    echo "// $dir: headers only $(($(instructions "$tmp/headers.cpp" "$PWD/$dir") / 100000000))"
    for src in "${sources[@]}"; do
        others=()
        for other in "${sources[@]}"; do [ "$other" = "$src" ] || others+=("$other"); done
        unity "$tmp/without.cpp" "${others[@]}"
        without=$(instructions "$tmp/without.cpp")
        cost=$(((all - without + 50000000) / 100000000))
        echo "    (\"$src\", $((cost < 1 ? 1 : cost))),"
    done
done
