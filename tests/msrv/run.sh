#!/usr/bin/env bash
# The crate on the oldest Rust it supports (`rust-version` in Cargo.toml):
# with that rustc (Debian's 1.63, and its cargo 1.65), a user crate builds
# on the packaged crate (the tarball of `cargo package`, unpacked, as a path
# dependency), runs tests/msrv/every_option.rs, and builds and runs the
# run-pass tests; then the package's doctests (the reference's examples)
# run. The UI tests stay on the current toolchain: rustc's diagnostics
# change between versions.
#
#   tests/msrv/run.sh
#
# MSRV_RUSTC and MSRV_CARGO name the old toolchain (default /usr/bin/rustc
# and /usr/bin/cargo); the package itself is made with the `cargo` on PATH.
# Work goes to target/msrv (MSRV_WORK): cargo 1.65 cannot read the lock file
# newer cargo writes, so each crate built there is a workspace of its own,
# with no lock file but the one the old cargo writes.
# Exit codes: 0 pass, 1 failure, 77 skipped (no rustc of that version;
# STEPFORGE_MSRV_REQUIRE=1, as CI sets it, makes that a failure).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
rustc_old=${MSRV_RUSTC:-/usr/bin/rustc}
cargo_old=${MSRV_CARGO:-/usr/bin/cargo}
work=${MSRV_WORK:-$root/target/msrv}

msrv=$(sed -n 's/^rust-version = "\(.*\)"$/\1/p' "$root/Cargo.toml")
version=$("$rustc_old" -V 2>/dev/null || true)
if [[ "$version" != "rustc $msrv."* ]] || ! "$cargo_old" -V >/dev/null 2>&1; then
    echo "rustc $msrv and its cargo are not at $rustc_old and $cargo_old (found: ${version:-nothing});"
    echo "on Debian 12: apt-get install rustc cargo"
    if [ "${STEPFORGE_MSRV_REQUIRE:-0}" = 1 ]; then
        echo "STEPFORGE_MSRV_REQUIRE is set, so this is a failure"
        exit 1
    fi
    exit 77
fi
echo "$version, $("$cargo_old" -V)"

# The package as a registry serves it.
mkdir -p "$work"
(cd "$root" && cargo package -p stepforge --offline --allow-dirty --no-verify -q --target-dir "$work/package-target")
crate=$(ls -t "$work"/package-target/package/stepforge-[0-9]*.crate | head -1)
rm -rf "$work/package" && mkdir -p "$work/package"
tar xzf "$crate" -C "$work/package"
# tar keeps the files' own times, which may be older than the last build
# here: made new, so that cargo reruns the build script on changed sources.
find "$work/package" -type f -exec touch {} +
package=$(ls -d "$work"/package/stepforge-[0-9]*/)

# The user crate: its own workspace and lock file, targets from this tree.
user="$work/user"
mkdir -p "$user"
rm -f "$user/Cargo.lock"
{
    printf '[package]\nname = "msrv-user"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n'
    printf 'autobins = false\nautotests = false\nautoexamples = false\n\n'
    printf '[dependencies]\nstepforge = { path = "%s" }\n\n' "$package"
    printf '[[bin]]\nname = "every_option"\npath = "%s"\ntest = false\n\n' "$here/every_option.rs"
    # Every run-pass test: all of tests/*.rs but the UI harness, whose
    # expectations are the current rustc's, and the check of the docs.
    for test in "$root"/tests/*.rs; do
        name=$(basename "$test" .rs)
        case $name in ui | docs) continue ;; esac
        printf '[[test]]\nname = "%s"\npath = "%s"\n\n' "$name" "$test"
    done
    printf '[workspace]\n'
} >"$user/Cargo.toml"

# The doctests run in a copy of the package made a workspace root, so that
# neither this repository's manifest nor the package's lock file is read.
docs="$work/package-docs"
rm -rf "$docs" && cp -R "$package" "$docs"
rm -f "$docs/Cargo.lock"
printf '\n[workspace]\n' >>"$docs/Cargo.toml"

export RUSTC="$rustc_old" RUSTDOC="${rustc_old%rustc}rustdoc" CARGO_TARGET_DIR="$work/target"
run() {
    local log="$work/$1.log"
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log"
        exit 1
    fi
    grep -E '^(     Running|   Doc-tests|test result)|checked$' "$log"
}
run every_option "$cargo_old" run --offline --manifest-path "$user/Cargo.toml" --bin every_option
run run_pass "$cargo_old" test --offline --manifest-path "$user/Cargo.toml"
run doctests "$cargo_old" test --offline --manifest-path "$docs/Cargo.toml" --doc
