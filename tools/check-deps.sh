#!/usr/bin/env bash
# Fails, naming them, when packages of the set-up list are not installed, so that a second ./run
# or ./test would have to call apt-get again (and need the network and root for it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
TARVIK_DEPS_CHECK_ONLY=1 source "$here/deps.sh"

missing="$(tarvik_missing_packages "${tarvik_packages[@]}")"
if [ -n "$missing" ]; then
    echo "Not installed (or not a real package):" $missing >&2
    exit 1
fi
