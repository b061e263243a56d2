#!/usr/bin/env bash
# The derive on real-world structs, judged by rustc.
#
#   tests/corpus_expand/run.sh [--quick] [--bin CORPUS_EXPAND] [--cli STEPFORGE_EXPAND]
#
# 1. corpus_expand expands every struct with named fields of the corpus
#    crates (tests/corpus/packages.txt) and fails on a crash, a syntax error
#    or an unexpected derive error;
# 2. it writes the structs whose types are self-contained, with their
#    expansions, in files of 50, and rustc compiles each (all of them; 50
#    spread over the corpus with --quick);
# 3. each repro/*.rs (a struct the derive once got wrong) is expanded with
#    stepforge-expand and compiled with its expansion.
#
# The binaries default to build/release, built here when that build is
# configured. Output goes to build/corpus_expand (CORPUS_EXPAND_WORK).
# Exit codes: 0 pass, 1 failure, 77 skipped (crate sources not installed).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

quick=0
bin="" cli=""
while [[ $# -gt 0 ]]; do
    case "$1" in
        --quick) quick=1 ;;
        --bin) bin="$2"; shift ;;
        --cli) cli="$2"; shift ;;
        *) echo "usage: $0 [--quick] [--bin CORPUS_EXPAND] [--cli STEPFORGE_EXPAND]" >&2; exit 2 ;;
    esac
    shift
done
if [[ -z "$bin" || -z "$cli" ]]; then
    build="$root/build/release"
    if [[ -f "$build/CMakeCache.txt" ]]; then
        jobs=$(nproc 2>/dev/null || echo 2); jobs=$((jobs < 8 ? jobs : 8))
        cmake --build "$build" -j "$jobs" --target corpus_expand stepforge-expand >/dev/null
    fi
    bin="${bin:-$build/tests/corpus_expand/corpus_expand}"
    cli="${cli:-$build/stepforge-expand}"
fi
for b in "$bin" "$cli"; do
    [[ -x "$b" ]] || { echo "corpus_expand: $b not built" >&2; exit 1; }
done

work="${CORPUS_EXPAND_WORK:-$root/build/corpus_expand}"
mkdir -p "$work"
sample=0
((quick)) && sample=50

# 1 and 2: expansion (C++) and the files for rustc.
rm -rf "$work/structs"
rc=0
"$bin" --emit "$work/structs" --sample "$sample" "$root/tests/corpus" || rc=$?
[[ $rc -eq 77 ]] && exit 77
failed=$rc
[[ -f "$work/structs/index.tsv" ]] || { echo "FAIL corpus_expand wrote no structs (exit $rc)"; exit 1; }

written=$(wc -l < "$work/structs/index.tsv")
minimum=$((quick ? 50 : 200))
if [[ $written -lt $minimum ]]; then
    echo "FAIL only $written structs written for rustc (at least $minimum expected)"
    failed=1
fi

# rustc's diagnostics on stdin with the corpus struct each error falls in:
# `origin<TAB>error` lines.
blame() {
    awk -F'\t' -v file="$1" '
        NR == FNR { if ($1 == file) { s[++n] = $2; e[n] = $3; o[n] = $4 } next }
        /^error/ { msg = $0; next }
        msg != "" && match($0, /--> [^:]+:[0-9]+:/) {
            split(substr($0, RSTART + 4, RLENGTH - 5), at, ":")
            if (substr(at[1], length(at[1]) - length(file) + 1) != file) next  # in std, say
            who = "(outside any struct)"
            for (k = 1; k <= n; k++) if (at[2] + 0 >= s[k] && at[2] + 0 <= e[k]) who = o[k]
            print who "\t" msg
            msg = ""
        }' "$work/structs/index.tsv" -
}

# The batch file $1 without the modules of the origins listed in file $2.
without() {
    awk -F'\t' -v file="$(basename "$1")" '
        FILENAME == ARGV[1] { bad[$0] = 1; next }
        FILENAME == ARGV[2] { if ($1 == file && ($4 in bad)) { s[++n] = $2; e[n] = $3 } next }
        { for (k = 1; k <= n; k++) if (FNR >= s[k] && FNR <= e[k]) next; print }' "$2" "$work/structs/index.tsv" "$1"
}

rustc_check() {  # file, stderr
    rustc --edition 2021 --crate-type lib --crate-name corpus_batch -o "${1%.rs}.rlib" "$1" 2> "$2"
}

# A rejected file is compiled again without the structs its errors fall in
# (an error can stop rustc before later checks), until the rest compiles.
compiled=0 rejected=0
for f in "$work"/structs/batch_*.rs; do
    [[ -e "$f" ]] || continue
    name=$(basename "$f")
    n=$(awk -F'\t' -v f="$name" '$1 == f' "$work/structs/index.tsv" | wc -l)
    base="$work/structs/${name%.rs}"
    : > "$base.blamed"
    current="$f" round=0
    until rustc_check "$current" "$base.stderr.$round"; do
        blame "$name" < "$base.stderr.$round" > "$base.blame.$round"
        echo "FAIL rustc rejects $(basename "$current") ($base.stderr.$round):"
        sort "$base.blame.$round" | uniq -c | sort -rn | head -40 | sed 's/^/  /'
        before=$(wc -l < "$base.blamed")
        cut -f1 "$base.blame.$round" | grep -v '^(outside' | sort -u - "$base.blamed" > "$base.blamed.new" || true
        mv "$base.blamed.new" "$base.blamed"
        round=$((round + 1))
        if [[ $(wc -l < "$base.blamed") -eq $before || $round -ge 5 ]]; then
            echo "FAIL $name: the errors cannot be narrowed to structs; none of the file counts as compiled"
            n=0
            break
        fi
        current="$base.reduced.rs"
        without "$f" "$base.blamed" > "$current"
    done
    bad=$(wc -l < "$base.blamed")
    compiled=$((compiled + (n > 0 ? n - bad : 0)))
    rejected=$((rejected + bad))
done
echo "corpus_expand: rustc: $compiled of $written structs compiled, $rejected rejected"
[[ $compiled -lt $written ]] && failed=1

# 3: the reproductions, through the CLI as a user would see the expansion.
mkdir -p "$work/repro"
for f in "$here"/repro/*.rs; do
    [[ -e "$f" ]] || continue
    name=$(basename "$f")
    out="$work/repro/$name"
    { sed '/^#\[derive(Stepforge)\]$/d' "$f"; "$cli" --no-rustfmt "$f"; } > "$out" || { echo "FAIL $name: stepforge-expand failed"; failed=1; continue; }
    if rustc --edition 2021 --crate-type lib --crate-name repro -o "$work/repro/${name%.rs}.rlib" "$out" \
        2> "$work/repro/${name%.rs}.stderr"; then
        echo "corpus_expand: repro/$name compiles"
    else
        echo "FAIL repro/$name: rustc rejects the expansion ($work/repro/${name%.rs}.stderr):"
        grep -E '^error' "$work/repro/${name%.rs}.stderr" | sort | uniq -c | head -10
        failed=1
    fi
done

exit $((failed ? 1 : 0))
