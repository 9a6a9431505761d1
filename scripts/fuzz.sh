#!/usr/bin/env bash
# Builds the fuzz harnesses with clang in build-fuzz/ and runs each over its checked-in seed
# corpus (tests/fuzz/corpus/NAME/) plus SECONDS of new input. New inputs the fuzzer finds go
# to build-fuzz/corpus/NAME/, so the checked-in seeds stay as they are; a finding leaves its
# input in build-fuzz/findings/ and makes the script fail.
#
#   scripts/fuzz.sh SECONDS [NAME...]     (default: every harness)
#
# Extra libFuzzer options can be given in FUZZ_OPTIONS (for example "-runs=10000000"), and
# another build directory in FUZZ_BUILD_DIR (a long campaign beside the short runs).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [NAME...]}
shift
harnesses=("$@")
if [ "${#harnesses[@]}" -eq 0 ]; then
  harnesses=(menu_line bookmark_line lone_dot_filter text_lines uuencoded_header profile_value
              phone_book gopher_plus gopher_url web_link)
fi

build=${FUZZ_BUILD_DIR:-build-fuzz}
compiler=$(command -v clang++ || command -v clang++-14)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-2}" >/dev/null

mkdir -p "$build/findings"
failed=0
for name in "${harnesses[@]}"; do
  mkdir -p "$build/corpus/$name"
  log="$build/$name.log"
  echo "fuzzing $name for ${seconds}s"
  # shellcheck disable=SC2086
  if ! "$build/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$name-" ${FUZZ_OPTIONS:-} \
        "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    echo "FINDING in $name: see $log and $build/findings/"
    tail -40 "$log"
    failed=1
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
exit "$failed"
