#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
#   bash scripts/test.sh              the normal build, in build/
#   bash scripts/test.sh --sanitize   under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"

if [ "${1:-}" = "--sanitize" ]; then
    build=$root/build-asan
    bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DTARNWELL_SANITIZE=ON -DTARNWELL_BUILD_BENCH=OFF
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
else
    build=$root/build
    bash "$root/scripts/build.sh" "$build"
fi
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
