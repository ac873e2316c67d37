#!/usr/bin/env bash
# Runs every fuzz target (tests/fuzz/) with libFuzzer for a while each and
# prints, per target, its executions per second, the coverage it reached and
# the faults it found:
#   bench/fuzz.sh [SECONDS_EACH [TARGET...]]     (600 seconds each by default)
# Builds build-fuzz/ with clang: the logic libraries, instrumented, and the
# targets only. Inputs found go to build-fuzz/corpus/<target>/; an input that
# made a target fail is saved in build-fuzz/faults/<target>/ and belongs, once
# fixed, in tests/fuzz/corpus/<target>/ and in a regular test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVANE_SANITIZE=ON -DSORVANE_FUZZ=ON -DSORVANE_BUILD_UI=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" >/dev/null

printf '%-14s %10s %12s %8s %8s %7s\n' target seconds "execs/s" cov ft faults
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  faults=build-fuzz/faults/$target
  mkdir -p "$corpus" "$faults"
  log=build-fuzz/fuzz-$target.log
  # The saved inputs are read but not written: new ones go to the build's corpus.
  build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$faults/" "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || true
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  ft=$( (grep -o 'ft: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  found=$(find "$faults" -type f | wc -l)
  printf '%-14s %10s %12s %8s %8s %7s\n' "$target" "$seconds" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
