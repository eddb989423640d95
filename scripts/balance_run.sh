#!/usr/bin/env bash
# One battle of the balance report: balance_run.sh SIM RUNS_DIR MAP BOT SEED [FACTOR] writes
# RUNS_DIR/mapMM_BOT_SEED[_xFACTOR].jsonl; a battle at another enemy health than 1 keeps only its closing lines.
set -euo pipefail
sim="$1" runs="$2" map="$3" bot="$4" seed="$5" factor="${6:-1}"
tag="${bot/:/-}"
name="$(printf 'map%02d_%s_%s' "$map" "$tag" "$seed")"
[ "$factor" = "1" ] || name="${name}_x${factor}"
"$sim" --map "$map" --seed "$seed" --bot "$bot" --health-factor "$factor" --until end --prefs "$runs/$name.prefs.json" \
  --trace "$runs/$name.full" 2>"$runs/$name.log"
if [ "$factor" = "1" ] && [[ "$bot" != only:* ]]; then
  mv "$runs/$name.full" "$runs/$name.jsonl"
else
  { head -n 2 "$runs/$name.full"; tail -n 3 "$runs/$name.full"; } > "$runs/$name.jsonl"
  rm -f "$runs/$name.full"
fi
rm -f "$runs/$name.prefs.json"
