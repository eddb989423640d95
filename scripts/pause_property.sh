#!/bin/sh
# Runs the pause property at full size: 20,000 random scripts on maps 1 and 2, each followed by a
# player's recovery; prints how many held and shows the first failing scripts.
#
#   scripts/pause_property.sh [BUILD_DIR] [SCRIPTS] [SEED]    (defaults: build/test, 20000, 1)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
scripts=${2:-20000}
seed=${3:-1}
sim=$build/brakmoor-sim
[ -x "$sim" ] || { echo "pause_property.sh: no $sim (build it first)" >&2; exit 2; }
exec "$sim" --pause-property "$scripts" --seed "$seed"
