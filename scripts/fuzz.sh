#!/usr/bin/env bash
# `make fuzz`: builds the fuzz targets under fuzz/ with clang, libFuzzer and
# the address and undefined-behaviour sanitizers, then runs each one for a
# bounded time from its seed corpus (fuzz/corpus/<target>/; what a run adds
# goes to the build tree, not the repository). Prints executions per target
# and fails when a target found a crash, leak or broken property; the input
# that did it is left in the build tree as crash-*.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_BUILD    build folder (default build-fuzz)
#   FUZZ_TARGETS  names to run (default all)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD:-$root/build-fuzz}"
jobs="${JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null

targets="${FUZZ_TARGETS:-$(cd "$build" && ls fuzz_* 2>/dev/null | grep -v '\.' | sed 's/^fuzz_//')}"
failed=()
total=0
printf '%-18s %12s %10s  %s\n' target executions corpus result
for name in $targets; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  log="$build/$name.log"
  result=ok
  if ! "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    result="FOUND: see $log and $artifacts"
    failed+=("$name")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  units=$(ls "$corpus" | wc -l)
  printf '%-18s %12s %10s  %s\n' "$name" "${runs:-?}" "$units" "$result"
  total=$((total + ${runs:-0}))
done
echo "fuzz: $total executions in total, ${seconds} s per target"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
