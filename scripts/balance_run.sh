#!/usr/bin/env bash
# One battle of the balance report: balance_run.sh SIM RUNS_DIR MAP BOT SEED writes RUNS_DIR/mapMM_BOT_SEED.jsonl.
set -euo pipefail
sim="$1" runs="$2" map="$3" bot="$4" seed="$5"
name="$(printf 'map%02d_%s_%s' "$map" "$bot" "$seed")"
"$sim" --map "$map" --seed "$seed" --bot "$bot" --until end --prefs "$runs/$name.prefs.json" \
  --trace "$runs/$name.jsonl" 2>"$runs/$name.log"
