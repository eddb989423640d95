#!/usr/bin/env bash
# The installed game (cmake --install, stripped, into a scratch prefix) holds every map, all art and all
# sound in at most 30 MB, with each map's ground once, compressed, and the sound compressed.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch" --strip >/dev/null
assets="$scratch/share/brakmoor/assets"
maps="$(find "$scratch/share/brakmoor/data/maps" -name 'map[0-9][0-9].json' | wc -l)"
grounds="$(find "$assets/grounds" -name 'map_ground_*.jpg' | wc -l)"
[ "$grounds" -eq "$maps" ] || { echo "$grounds map grounds installed for $maps maps"; exit 1; }
[ -f "$assets/hd/atlas.json" ] || { echo "the sharper set's manifest is not installed"; exit 1; }
if find "$assets" -name '*.wav' | grep -q .; then echo "uncompressed sound installed:"; find "$assets" -name '*.wav'; exit 1; fi
find "$assets/sounds" -name '*.ogg' | grep -q . || { echo "no sound installed"; exit 1; }
bytes="$(du -sb "$scratch" | cut -f1)"
awk -v b="$bytes" 'BEGIN { printf "installed: %d bytes (%.1f MB)\n", b, b / 1e6 }'
for part in bin share/brakmoor/data share/brakmoor/assets/hd share/brakmoor/assets/grounds share/brakmoor/assets/sounds; do
  printf '  %-32s %9d bytes\n' "$part" "$(du -sb "$scratch/$part" | cut -f1)"
done
limit=30000000
[ "$bytes" -le "$limit" ] || { echo "over the phone budget of $limit bytes"; exit 1; }
echo "install size ok"
