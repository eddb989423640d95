#!/usr/bin/env bash
# Balance report: both bots on every map over five seeds, in parallel; writes docs/balance.md and its plots.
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
jobs="$(nproc 2>/dev/null || echo 2)"
echo "Playing $maps maps x 2 bots x 5 seeds on $jobs cores"
# One line per battle: map, bot, seed. xargs hands them to the simulator as arguments, never to a shell.
for map in $(seq 1 "$maps"); do
  for bot in reference idle; do
    for seed in 1 2 3 4 5; do
      printf '%s\n%s\n%s\n' "$map" "$bot" "$seed"
    done
  done
done | xargs -d '\n' -n 3 -P "$jobs" "$root/scripts/balance_run.sh" "$sim" "$runs"

/usr/bin/python3 "$root/scripts/balance_report.py" "$root" "$runs"
echo "Report written to $root/docs/balance.md"
