#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize, or the threaded test
# programs alone into build-tsan/ with --tsan).
#   build.sh [--sanitize|--tsan] [TARGET...]   only the named targets when given
# Build output goes to stderr; the last line on stdout is the build folder.
# SHOP_JOBS sets the number of compile jobs; by default one per core, but never more
# than the memory holds (about 1.5 GB per job for the sanitizer build, 1 GB otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
per_job_mb=1024
targets=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  dir=build-asan
  # Line tables are all a sanitizer report needs; benchmarks mean nothing under the
  # sanitizers. Both keep the folder and the build time down.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DSHOP_SANITIZE=ON -DSHOP_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
  per_job_mb=1536
elif [ "${1:-}" = "--tsan" ]; then
  shift
  dir=build-tsan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DSHOP_TSAN=ON -DSHOP_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
  per_job_mb=1536
  # Only the test programs that run threads of their own: the rest have nothing for
  # ThreadSanitizer to find, and building them would cost CI its time.
  targets=(pictures_tests links_tests media_tests server_tests shopserver)
fi
jobs=${SHOP_JOBS:-}
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  avail_mb=$(awk '/MemAvailable/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || echo 0)
  if [ "$avail_mb" -gt 0 ]; then
    by_memory=$((avail_mb / per_job_mb))
    ((by_memory < 1)) && by_memory=1
    ((by_memory < jobs)) && jobs=$by_memory
  fi
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >&2
targets+=("$@")
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
cmake --build "$dir" --parallel "$jobs" "${args[@]}" >&2
echo "$dir"
