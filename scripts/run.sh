#!/usr/bin/env bash
# Installs what the app needs, builds it, and runs it against the embedded demo shop.
# Extra arguments go to the app, e.g. scripts/run.sh --headless --seconds 5 --screenshot shot.png
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/build.sh)
exec "$dir/app/shopclient" "$@"
