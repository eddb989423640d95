#!/usr/bin/env bash
# brakmoor-sim as its own process: a won battle's stars, its trace and its exit status are all there
# when the program ends (it leaves its scene for the exit to reclaim); SDL is not loaded at start-up.
#   tests/tools/sim_process_test.sh BUILD_DIR
set -euo pipefail
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$build/brakmoor-sim" --map 1 --seed 1 --script "$root/tests/tools/fixtures/wins/map01.script" --until end \
  --prefs "$scratch/prefs.json" --trace "$scratch/trace.json" 2> "$scratch/err"
grep -q "^brakmoor-sim: map 1, .* won, " "$scratch/err" || { echo "no win line:"; cat "$scratch/err"; exit 1; }
grep -q '"NumberStar1"' "$scratch/prefs.json" || { echo "the stars were not saved:"; cat "$scratch/prefs.json"; exit 1; }
tail -n 1 "$scratch/trace.json" | grep -q '^{"frame":[0-9]*,"prefs":{.*"NumberStar1":' || { echo "the trace's last line is not the saved preferences"; tail -n 2 "$scratch/trace.json"; exit 1; }

# A run that fails its screenshot still ends with status 2 and its message.
set +e
"$build/brakmoor-sim" --map 1 --seed 1 --max-seconds 1 --screenshot 0.5 "$scratch/no/such/folder/shot.png" \
  --prefs "$scratch/prefs2.json" 2> "$scratch/err2"
rc=$?
set -e
[ "$rc" = 2 ] || { echo "a failed screenshot ended with status $rc"; cat "$scratch/err2"; exit 1; }
# A battle run starts without SDL and what it pulls in; only a screenshot loads it.
if command -v readelf > /dev/null; then
  if readelf -d "$build/brakmoor-sim" | grep -q 'NEEDED.*libSDL2'; then echo "brakmoor-sim links SDL at start-up"; exit 1; fi
fi
echo "ok"
