#!/bin/sh
# Prints the speed table from release builds: the headless real-time factor of the hand-written
# winning scripts of maps 1 to 3 and of every shipped map's recorded winning script
# (tests/tools/fixtures/wins, from scripts/record-wins.sh), and the battle and render benchmark figures. Given two build folders it prints
# them side by side, running them in turn (A, B, A, B, ...) so a busy machine hurts both alike;
# each figure is the best of its rounds.
#
#   bench/table.sh [BUILD_DIR [OTHER_BUILD_DIR]] [--rounds N] [--headless-only]
#   (default build/release, 3 rounds; --headless-only leaves the benchmark programs out)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
builds=""
rounds=3
headless_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --headless-only) headless_only=1; shift ;;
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

# Simulated seconds over the whole process's wall time of one winning run, from a fresh profile.
factor() {  # build map script
  rm -f "$scratch/prefs.json"
  start=$(date +%s.%N)
  line=$("$1/brakmoor-sim" --map "$2" --seed 1 --script "$3" --until end --prefs "$scratch/prefs.json" 2>&1 >/dev/null)
  end=$(date +%s.%N)
  simulated=$(echo "$line" | sed -n 's/.*map [0-9]*, \([0-9.]*\) s,.*/\1/p')
  echo "$simulated $start $end" | awk '{ printf "%.0f", $1 / ($3 - $2) }'
}

wins=$(ls "$fixtures"/wins/map[0-9]*.script | sed 's/.*map0*\([0-9]*\)\.script$/\1/' | sort -n)

round() {  # build tag
  b=$1; t=$2
  for m in 1 2 3; do keep "$scratch/$t.rt$m" "$(factor "$b" "$m" "$(script_of "$m")")" max; done
  for m in $wins; do keep "$scratch/$t.win$m" "$(factor "$b" "$m" "$(printf '%s/wins/map%02d.script' "$fixtures" "$m")")" max; done
  [ "$headless_only" = 0 ] || return 0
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
# The smallest and the median of every map's best factor.
winstats() {
  for m in $wins; do v "$1" "win$m"; done | sort -n | awk '{ a[NR] = $1 } END { printf "min %sx / median %sx", a[1], (NR % 2 ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)) }'
}
row "headless win, map 1 / 2 / 3 hand scripts (simulated / wall time)" rt
row "headless win, every shipped map's winning script" winstats
if [ "$headless_only" = 0 ]; then
row "walking enemy per frame, at 10,000 walkers" walker
row "10,000 walkers + 200 towers, one frame" frame
row "battle set-up, 10,000-enemy pool, first in a fresh process" setup
row "typical battle frame, off-screen rasteriser / accelerated" render
row "per 48 px sprite, our rasteriser vs SDL's software renderer" sprite
fi

echo
echo "Headless real-time factor of each map's winning script (simulated / wall time):"
echo
echo "$header"
echo "$rule"
for m in $wins; do
  line="| map $m |"
  n=0
  for b in $builds; do n=$((n + 1)); line="$line $(v "b$n" "win$m")x |"; done
  echo "$line"
done
