#!/usr/bin/env bash
# Installs whatever is missing, then builds Tarvel twice and runs the whole test suite in
# each build: once as shipped (warnings are errors), once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Last, each fuzz harness runs over its seeds plus 20 s of new
# input.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DTARVEL_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Leaks inside Qt's and fontconfig's own caches are theirs to keep; ours are reported.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -G Ninja -DTARVEL_WERROR=ON -DTARVEL_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/fuzz.sh 20
