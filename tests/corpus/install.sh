#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are not installed yet;
# their crate sources land in /usr/share/cargo/registry for corpus_check.
# A no-op (no apt call) when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wanted=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
done < "$here/packages.txt"
# One dpkg query for all of them; unknown packages print nothing.
installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null | awk '$2 == "installed" {print $1}' || true)"
missing=()
for pkg in "${wanted[@]}"; do
    grep -qx "$pkg" <<<"$installed" || missing+=("$pkg")
done
if [[ ${#missing[@]} -eq 0 ]]; then
    echo "corpus packages: all present"
    exit 0
fi
echo "corpus packages: installing ${#missing[@]}: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "corpus packages: done"
