#!/bin/sh
# Prints the speed table from release builds: the headless real-time factor of every shipped map's
# winning script, and the battle and render benchmark figures. Given two build folders it prints
# them side by side, running them in turn (A, B, A, B, ...) so a busy machine hurts both alike;
# each figure is the best of its rounds.
#
#   bench/table.sh [BUILD_DIR [OTHER_BUILD_DIR]] [--rounds N]     (default build/release, 3 rounds)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
builds=""
rounds=3
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    *) builds="$builds $(cd "$1" && pwd)"; shift ;;
  esac
done
[ -n "$builds" ] || builds=$root/build/release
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

# Keeps the smaller (or, with "max", the larger) of the stored figure and a new one.
keep() {  # file value [max]
  old=$(cat "$1" 2>/dev/null || echo "")
  echo "$old $2 ${3:-min}" | awk '{ if ($1 == "") print $2; else if ($3 == "max") print ($2 > $1 ? $2 : $1); else print ($2 < $1 ? $2 : $1) }' > "$1.new"
  mv "$1.new" "$1"
}

# A benchmark counter or time from Google Benchmark's console line: field NAME= or the time column.
field() {  # line name
  echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p" | head -1
}
# Google Benchmark prints rates with SI prefixes (ns, us, ms, k); turn them into plain numbers of
# the wanted unit.
to_ns() { echo "$1" | awk '{ v = $1 + 0; if ($1 ~ /us$/) v *= 1e3; else if ($1 ~ /ms$/) v *= 1e6; else if ($1 ~ /[0-9]s$/) v *= 1e9; print v }'; }

round() {  # build tag
  b=$1; t=$2
  for m in 1 2 3; do
    rm -f "$scratch/prefs.json"
    start=$(date +%s.%N)
    line=$("$b/brakmoor-sim" --map "$m" --seed 1 --script "$(script_of "$m")" --until end --prefs "$scratch/prefs.json" 2>&1 >/dev/null)
    end=$(date +%s.%N)
    simulated=$(echo "$line" | sed -n 's/.*map [0-9]*, \([0-9.]*\) s,.*/\1/p')
    keep "$scratch/$t.rt$m" "$(echo "$simulated $start $end" | awk '{ printf "%.0f", $1 / ($3 - $2) }')" max
  done
  out=$("$b/battle_bench" --benchmark_filter='WalkingEnemies' 2>/dev/null)
  walk=$(echo "$out" | grep '^BM_WalkingEnemies/walkers:10000/decorations:0')
  towers=$(echo "$out" | grep '^BM_WalkingEnemiesAnd200Towers/')
  keep "$scratch/$t.walker" "$(to_ns "$(field "$walk" ns_per_walking_enemy)")"
  keep "$scratch/$t.frame" "$(echo "$towers" | awk '{ print $2 / 1000 }')"  # the time column is in microseconds
  keep "$scratch/$t.walkpeak" "$(field "$walk" peak_MB | cut -d. -f1)"
  cold=$("$b/battle_bench" --benchmark_filter='FirstInProcess' 2>/dev/null | grep '^BM_')
  keep "$scratch/$t.setup" "$(echo "$cold" | awk '{ print $2 }')"
  out=$("$b/render_bench" --benchmark_filter='RenderTypicalBattle|Sprites' 2>/dev/null)
  keep "$scratch/$t.soft" "$(echo "$out" | grep '^BM_RenderTypicalBattle/' | awk '{ print $2 }')"
  keep "$scratch/$t.accel" "$(echo "$out" | grep '^BM_RenderTypicalBattleAccelerated/' | awk '{ print $2 }')"
  keep "$scratch/$t.calls" "$(field "$(echo "$out" | grep '^BM_RenderTypicalBattle/')" draw_calls)"
  keep "$scratch/$t.ours1" "$(to_ns "$(field "$(echo "$out" | grep '^BM_SpritesOurRasteriserOneThread/')" per_sprite)")"
  keep "$scratch/$t.ours" "$(to_ns "$(field "$(echo "$out" | grep '^BM_SpritesOurRasteriser/')" per_sprite)")"
  keep "$scratch/$t.sdl" "$(to_ns "$(field "$(echo "$out" | grep '^BM_SpritesSdlSoftwareRenderer/')" per_sprite)")"
}

i=0
while [ "$i" -lt "$rounds" ]; do
  n=0
  for b in $builds; do n=$((n + 1)); round "$b" "b$n"; done
  i=$((i + 1))
done

v() { cat "$scratch/$1.$2"; }
header="| what |"
rule="|---|"
n=0
for b in $builds; do n=$((n + 1)); header="$header $(basename "$b") |"; rule="$rule---|"; done
echo "Best of $rounds interleaved rounds."
echo
echo "$header"
echo "$rule"
row() {  # label format keys...
  label=$1; shift
  line="| $label |"
  n=0
  for b in $builds; do
    n=$((n + 1))
    line="$line $("$@" "b$n") |"
  done
  echo "$line"
}
rt() { printf '%sx / %sx / %sx' "$(v "$1" rt1)" "$(v "$1" rt2)" "$(v "$1" rt3)"; }
walker() { printf '%.0f ns (battle bench peak %s MB)' "$(v "$1" walker)" "$(v "$1" walkpeak)"; }
frame() { printf '%.2f ms' "$(v "$1" frame)"; }
setup() { printf '%s ms' "$(v "$1" setup)"; }
render() { printf '%s / %s ms (%s draw calls)' "$(v "$1" soft)" "$(v "$1" accel)" "$(v "$1" calls)"; }
sprite() { echo "$(v "$1" ours) $(v "$1" ours1) $(v "$1" sdl)" | awk '{ printf "%.2f (one thread %.2f) vs %.2f us", $1 / 1000, $2 / 1000, $3 / 1000 }'; }
row "headless win, map 1 / 2 / 3 (simulated / wall time)" rt
row "walking enemy per frame, at 10,000 walkers" walker
row "10,000 walkers + 200 towers, one frame" frame
row "battle set-up, 10,000-enemy pool, first in a fresh process" setup
row "typical battle frame, off-screen rasteriser / accelerated" render
row "per 48 px sprite, our rasteriser vs SDL's software renderer" sprite
