#!/usr/bin/env bash
# Installs what the app needs, builds the app and the shop (with their assets), and runs the
# app against the embedded demo shop. Extra arguments go to the app and are read from the
# caller's folder, e.g. scripts/run.sh --headless --seconds 5 --screenshot shot.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$root" && bash scripts/build.sh shopclient shopserver)
exec "$root/$dir/app/shopclient" "$@"
