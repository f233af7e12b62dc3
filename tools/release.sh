#!/usr/bin/env bash
# Builds the release archive tarvik-<version>-linux-<machine>.tar.gz in the given folder (by
# default build/dist). Its one folder tarvik-<version>/ holds bin/tarvik, share/tarvik/ (the
# resources) and release.json. With TARVIK_RELEASE_KEY (an Ed25519 private key in PEM) and
# TARVIK_RELEASE_KEY_ID (its id in the program's table of release keys) it also writes the
# signature file beside the archive: the id, a space and the Base64 of the signature over the
# archive's SHA-256 digest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/build/dist}"
source "$here/tools/deps.sh"

version="$(sed -n 's/^project(Tarvik VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2/p' "$here/CMakeLists.txt")"
machine="$(uname -m)"
id="cz.holtwane.Tarvik"
if [ -z "$version" ]; then
    echo "Verzi se nepodařilo zjistit z CMakeLists.txt." >&2
    exit 1
fi

build="$here/build/release-archive"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF \
      -DTARVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tarvik

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
top="$stage/tarvik-$version"
mkdir -p "$top/bin" "$top/share/tarvik"
install -m 0755 "$build/app/tarvik" "$top/bin/tarvik"
cp -R "$here/resources/." "$top/share/tarvik/"
printf '{"id": "%s", "version": "%s"}\n' "$id" "$version" > "$top/release.json"

mkdir -p "$out"
archive="$out/tarvik-$version-linux-$machine.tar.gz"
# Owner and order fixed, so that the same tree gives the same archive.
tar --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rwX,go+rX,go-w' \
    -C "$stage" -czf "$archive" "tarvik-$version"
echo "$archive"
echo "sha256 $(sha256sum "$archive" | cut -d' ' -f1)"

if [ -n "${TARVIK_RELEASE_KEY:-}" ]; then
    digest="$stage/digest"
    openssl dgst -sha256 -binary "$archive" > "$digest"
    signature="$(openssl pkeyutl -sign -inkey "$TARVIK_RELEASE_KEY" -rawin -in "$digest" | base64 -w0)"
    printf '%s %s\n' "${TARVIK_RELEASE_KEY_ID:?TARVIK_RELEASE_KEY_ID chybí}" "$signature" > "$archive.sig"
    echo "$archive.sig"
fi
