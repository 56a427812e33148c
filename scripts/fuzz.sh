#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/, with clang, ASan and UBSan) and runs
# each for SECONDS (10 unless given) on a fresh copy of its seed corpus, then
# prints per harness the executions, libFuzzer's final coverage (cov, ft) and
# the findings. Exits non-zero when any harness found something; the inputs
# that failed are kept under build/fuzz/findings/<harness>/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-10}"
build=build/fuzz

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
  -DFENNRAKE_FUZZ=ON -DFENNRAKE_TESTS=OFF -DFENNRAKE_BENCHMARKS=OFF -DFENNRAKE_WERROR=ON >/dev/null
cmake --build "$build" --target fuzzers -j 4

found=0
report=()
for seeds in fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  log="$build/logs/$name.log"
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  cp "$seeds"* "$corpus/"
  status=0
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  cov="$(sed -n 's/^#[0-9].*cov: \([0-9]*\) ft: \([0-9]*\).*/cov \1 ft \2/p' "$log" | tail -n 1)"
  crashes="$(find "$findings" -type f | wc -l)"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    found=1
    echo "--- $name: exit $status; the end of its log ($log):"
    tail -n 40 "$log"
  fi
  report+=("$(printf '%-18s executions %-10s %-22s findings %s' "$name" "${runs:-?}" "${cov:-cov ? ft ?}" "$crashes")")
done

printf '\n'
printf '%s\n' "${report[@]}"
if [ "$found" -ne 0 ]; then
  echo "fuzzing found faults; the inputs are in $build/findings/"
  exit 1
fi
