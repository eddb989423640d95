#!/usr/bin/env bash
# The Debian package: built by scripts/package.sh, unpacked into a scratch folder, its menu entry
# validated, and the unpacked game started off-screen for a frame, reading only its own files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

deb="$("$root/scripts/package.sh" "$build" | tail -n 1)"
[ -f "$deb" ] || { echo "no package built"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -f "$deb" Package Section Depends

usr="$scratch/root/usr"
for f in bin/brakmoor share/applications/brakmoor.desktop share/brakmoor/data/layout.json \
         share/brakmoor/data/maps/map01.json share/brakmoor/assets/atlas.json \
         share/icons/hicolor/scalable/apps/brakmoor.svg; do
  [ -e "$usr/$f" ] || { echo "missing from the package: usr/$f"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/brakmoor.png" ] || { echo "missing the ${size}px icon"; exit 1; }
done
ls "$usr"/share/brakmoor/assets/atlas_*.png "$usr"/share/brakmoor/assets/fonts/*.ttf "$usr"/share/brakmoor/assets/sounds/*.ogg >/dev/null
desktop-file-validate "$usr/share/applications/brakmoor.desktop"

# No BRAKMOOR_DATA and a fresh preference file: the game must say it reads the unpacked data.
log="$(env -u BRAKMOOR_DATA "$usr/bin/brakmoor" --prefs "$scratch/prefs.json" --offscreen "$scratch/frame.png" --frames 2 2>&1)"
echo "$log"
grep -qF "Data from $usr/share/brakmoor/data" <<<"$log" || { echo "the game did not read its installed data"; exit 1; }
grep -qF "assets from $usr/share/brakmoor/assets" <<<"$log" || { echo "the game did not read its installed assets"; exit 1; }
[ -s "$scratch/frame.png" ] || { echo "no frame written"; exit 1; }
[ "$(head -c 8 "$scratch/frame.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || { echo "frame is not a PNG"; exit 1; }
echo "package ok: $deb"
