#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (into build-fuzz/) and runs every one
# of them for SECONDS (default 60) side by side, on at most FUZZ_JOBS cores (default 6).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its seed corpus, fuzz/corpus/<target>/, and keeps what it
# finds in build-fuzz/fuzz-work/<target>/: new inputs in corpus/, a crash, leak or
# timeout as crash-*, leak-*, timeout-* next to log.txt. Copy a finding into the seed
# corpus once fixed: ctest then replays it on every run. Exits 1 when any target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-6}
all=(records pictures url_policy form api scene zip manifest model links bank_page)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOP_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

run_one() {
  local t=$1 seconds=$2 work=build-fuzz/fuzz-work/$1
  mkdir -p "$work/corpus"
  rm -f "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*
  # One core each; reports go to the log, inputs that fail to the work folder.
  if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
     build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$t" >"$work/log.txt" 2>&1; then
    echo "$t: no finding in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$') runs)"
  else
    echo "$t: FOUND something, see $work/log.txt: $(ls "$work" | grep -E '^(crash|leak|timeout|oom)-' | tr '\n' ' ')"
    return 1
  fi
}
export -f run_one

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" || status=1
exit $status
