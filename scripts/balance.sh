#!/usr/bin/env bash
# Balance report: the bots on every map over five seeds, in parallel; writes docs/balance.md and its plots.
# The reference bot plays each map at rising enemy health (the headroom search), the idle bot and the
# one-kind players (only:KIND) at the shipped health.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

"$root/scripts/ensure-matplotlib.sh"  # the plots are drawn with Debian's matplotlib

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target brakmoor-sim
sim="$build/brakmoor-sim"
runs="$build/balance"
rm -rf "$runs"
mkdir -p "$runs"

maps=$(ls "$root"/data/maps/map[0-9][0-9].json | wc -l)
jobs="${BALANCE_JOBS:-$(nproc 2>/dev/null || echo 2)}"
factors="1 1.25 1.5 1.75 2 2.5 3 4 5 6 8"
kinds="minigun slow laser rocket flame lightning"
echo "Playing $maps maps on $jobs cores: reference at $(echo $factors | wc -w) enemy healths, idle, and $(echo $kinds | wc -w) one-kind players, 5 seeds each"
# One line per battle: map, bot, seed, health factor. xargs hands them to the simulator as arguments, never to a shell.
for map in $(seq 1 "$maps"); do
  for seed in 1 2 3 4 5; do
    for f in $factors; do printf '%s\n%s\n%s\n%s\n' "$map" reference "$seed" "$f"; done
    printf '%s\n%s\n%s\n%s\n' "$map" idle "$seed" 1
    for k in $kinds; do printf '%s\n%s\n%s\n%s\n' "$map" "only:$k" "$seed" 1; done
  done
done | xargs -d '\n' -n 4 -P "$jobs" "$root/scripts/balance_run.sh" "$sim" "$runs"

/usr/bin/python3 "$root/scripts/balance_report.py" "$root" "$runs" $factors
echo "Report written to $root/docs/balance.md"
