#!/bin/sh
# Records one winning script per shipped map: the reference bot plays each map with seed 1 from a
# fresh profile, and the actions it traced as "script" lines become tests/tools/fixtures/wins/mapNN.script.
# Each script is then replayed without the bot; it must win with the bot's own health and money,
# and that closing outcome is kept in wins/outcomes.json for the replay test and bench/table.sh.
#
#   scripts/record-wins.sh [BUILD_DIR]      (default build/release; needs its brakmoor-sim)
#
# Run it again after a deliberate change of maps, towers or rules, and commit the new scripts.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
sim=$build/brakmoor-sim
[ -x "$sim" ] || { echo "record-wins.sh: no $sim (build it first)" >&2; exit 2; }
out=$root/tests/tools/fixtures/wins
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

maps=$(ls "$root"/data/maps/map[0-9]*.json | sed 's/.*map0*\([0-9]*\)\.json$/\1/' | sort -n)
echo "{" > "$scratch/outcomes.json"
sep=""
for m in $maps; do
  name=$(printf 'map%02d' "$m")
  rm -f "$scratch/prefs.json"
  "$sim" --map "$m" --seed 1 --bot reference --until end --prefs "$scratch/prefs.json" \
    --trace "$scratch/trace.jsonl" 2> "$scratch/bot.txt" >/dev/null
  {
    echo "# Map $m won by the reference bot with seed 1 from a fresh profile (scripts/record-wins.sh)."
    sed -n 's/^{"frame":[0-9]*,"script":"\([^"]*\)".*/\1/p' "$scratch/trace.jsonl"
  } > "$out/$name.script"
  rm -f "$scratch/prefs.json"
  "$sim" --map "$m" --seed 1 --script "$out/$name.script" --until end --prefs "$scratch/prefs.json" \
    2> "$scratch/replay.txt" >/dev/null
  # The closing line: "brakmoor-sim: map N, S s, won, health H, money M"; keep what follows the map.
  bot=$(sed -n 's/^brakmoor-sim: map [0-9]*, //p' "$scratch/bot.txt")
  replay=$(sed -n 's/^brakmoor-sim: map [0-9]*, //p' "$scratch/replay.txt")
  case $replay in
    *", won, "*) ;;
    *) echo "record-wins.sh: map $m: the replayed script did not win ($replay)" >&2; exit 1 ;;
  esac
  [ "$bot" = "$replay" ] || { echo "record-wins.sh: map $m: the bot ended '$bot' but its script '$replay'" >&2; exit 1; }
  printf '%s  "%s": "%s"' "$sep" "$name" "$replay" >> "$scratch/outcomes.json"
  sep=",
"
  echo "$name: $replay"
done
printf '\n}\n' >> "$scratch/outcomes.json"
mv "$scratch/outcomes.json" "$out/outcomes.json"
