#!/usr/bin/env bash
# Photographs the project window on a virtual X display: tools/screenshot.sh project out.png
# Needs a built program (./run or ./test) and the packages xvfb and imagemagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
project="$(realpath "$1")"
out="$(realpath "$2")"
program="${TARVIK_PROGRAM:-$here/build/release/app/tarvik}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The window is 1400 x 880; the screen leaves room for nothing else.
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
    "$1" "$2" &
    pid=$!
    sleep 6
    import -window root -crop 1400x880+0+0 "$3"
    kill "$pid"
' _ "$program" "$project" "$out"
echo "$out"
