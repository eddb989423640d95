#!/usr/bin/env bash
# Fuzzes every loader, the preference store, the game-services profile, the wave generator's map
# reading and the simulator's scripts with libFuzzer (clang),
# all targets at once, for SECONDS each (default 600). Builds build/fuzz first. A crash, a hang, a
# leak or a sanitizer report fails the run; the input is kept in build/fuzz/fuzz_crashes/ (copy it
# into fuzz/regressions/<target>/ to keep it as a regression case). Prints executions, the inputs
# kept from faults and the code edges covered, per target.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
"$root/scripts/install-deps.sh"

build="$root/build/fuzz"
jobs="$(nproc 2>/dev/null || echo 2)"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DBRAKMOOR_FUZZ=ON -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
cmake --build "$build" -j "$jobs"

targets=(enemies map towers items layout config prefs script profile wavegen sound replay)
mkdir -p "$build/logs" "$build/fuzz_crashes"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
  dirs=("$build/fuzz_corpus/$t" "$root/fuzz/corpus/$t")
  mkdir -p "${dirs[0]}"
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  touch "$build/logs/$t.started"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz_crashes/$t-" "${dirs[@]}" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-10s %-8s %14s %8s %9s\n' target result executions crashes coverage
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; failed=1; fi
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || echo '?')"
  # Inputs kept from this run's faults, and the code edges covered when the run ended.
  crashes="$(find "$build/fuzz_crashes" -maxdepth 1 -name "$t-*" -newer "$build/logs/$t.started" 2>/dev/null | wc -l)"
  coverage="$(grep -o 'cov: [0-9]*' "$build/logs/$t.log" | tail -1 | grep -o '[0-9]*$' || echo '?')"
  printf '%-10s %-8s %14s %8s %9s\n' "$t" "$result" "$runs" "$crashes" "$coverage"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found a fault: see build/fuzz/logs/ and build/fuzz/fuzz_crashes/" >&2
  exit 1
fi
