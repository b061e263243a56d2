#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are not installed yet;
# their crate sources land in /usr/share/cargo/registry for corpus_check.
# A no-op (no apt call) when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
missing=()
while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg -s "$pkg" >/dev/null 2>&1; then missing+=("$pkg"); fi
done < "$here/packages.txt"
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
