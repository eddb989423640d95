#!/bin/sh
# Prints the speed table: the headless real-time factor of every shipped map's winning script and
# the benchmark figures, from a release build. Runs are interleaved (map 1, 2, 3, 1, 2, 3, ...) and
# the best of each is kept, so a busy machine hurts every row alike.
#
#   bench/table.sh [BUILD_DIR] [ROUNDS]      (default build/release, 5 rounds)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
rounds=${2:-5}
sim=$build/brakmoor-sim
fixtures=$root/tests/tools/fixtures
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

script_of() {
  case $1 in
    1) echo "$fixtures/tutorial_every_lesson_map1.script" ;;
    2) echo "$fixtures/miniguns_win_map2.script" ;;
    3) echo "$fixtures/miniguns_lasers_win_map3.script" ;;
  esac
}

# One headless win without a trace: prints "<simulated seconds> <wall seconds>".
run_once() {
  rm -f "$scratch/prefs.json"
  start=$(date +%s.%N)
  line=$("$sim" --map "$1" --seed 1 --script "$(script_of "$1")" --until end --prefs "$scratch/prefs.json" 2>&1 >/dev/null)
  end=$(date +%s.%N)
  simulated=$(echo "$line" | sed -n 's/.*map [0-9]*, \([0-9.]*\) s,.*/\1/p')
  echo "$simulated $start $end" | awk '{ printf "%s %.6f\n", $1, $3 - $2 }'
}

for m in 1 2 3; do echo 0 > "$scratch/best$m"; done
i=0
while [ "$i" -lt "$rounds" ]; do
  for m in 1 2 3; do
    run_once "$m" | awk -v best="$(cat "$scratch/best$m")" '{ f = $1 / $2; print (f > best ? f : best) }' > "$scratch/next"
    mv "$scratch/next" "$scratch/best$m"
  done
  i=$((i + 1))
done
printf '| what | figure |\n|---|---|\n'
printf '| headless win, map 1 / 2 / 3 (simulated / wall time, best of %s) | %.0fx / %.0fx / %.0fx |\n' "$rounds" \
  "$(cat "$scratch/best1")" "$(cat "$scratch/best2")" "$(cat "$scratch/best3")"
