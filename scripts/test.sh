#!/usr/bin/env bash
# One command to test: installs what is missing, builds and runs every test, then runs them
# again in an AddressSanitizer + UndefinedBehaviorSanitizer build, fuzzes briefly, then plays the browser build
# in headless Chromium. `scripts/test.sh --no-web` (or BRAKMOOR_SKIP_WEB=1) leaves the browser build out.
set -euo pipefail
skip_web="${BRAKMOOR_SKIP_WEB:-0}"
for arg in "$@"; do
  case "$arg" in
    --no-web) skip_web=1 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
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

echo "== Browser build in headless Chromium =="
if [ "$skip_web" = 1 ]; then
  echo "SKIPPED: the browser build and its test (--no-web or BRAKMOOR_SKIP_WEB=1)"
else
  BRAKMOOR_HOST_BUILD="$root/build/test" "$root/scripts/web_test.sh"
fi
