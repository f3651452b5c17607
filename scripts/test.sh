#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the whole test suite.
#   scripts/test.sh             the normal build
#   scripts/test.sh --sanitize  the same suite under AddressSanitizer and UBSan
#   scripts/test.sh --tsan      the test programs that run threads, under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests >&2
dir=$(bash scripts/build.sh "$@")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Headless: the tests never need a display.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
only=()
[ "${1:-}" = "--tsan" ] && only=(-L threaded)
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 600 "${only[@]}"
