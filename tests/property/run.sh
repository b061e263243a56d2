#!/usr/bin/env bash
# Property test of the derive against the real rustc: random structs with
# random option combinations are compiled and their builders checked against
# predicted values, and sampled misuses must fail with the expected
# diagnostics. Quick by default (40 structs, 15 misuse cases); for a full run:
#   tests/property/run.sh --count 300
# A failure prints the seed; `--seed N` (with the same --count) replays it.
set -euo pipefail
exec python3 "$(dirname "$0")/run.py" "$@"
