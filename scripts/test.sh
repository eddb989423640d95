#!/usr/bin/env bash
# One command to test: installs what is missing, builds and runs every test, then runs them
# again in an AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
"$root/scripts/install-deps.sh"

run_suite() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DBRAKMOOR_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== Tests (release with asserts) =="
run_suite "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"

echo "== Tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DBRAKMOOR_SANITIZE=ON

echo "== Fuzzing (libFuzzer + ASan + UBSan, 20 s per target, all at once) =="
CC=clang CXX=clang++ run_suite "$root/build/fuzz" -DBRAKMOOR_FUZZ=ON -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_BENCH=OFF \
  -DBRAKMOOR_WERROR=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g"
