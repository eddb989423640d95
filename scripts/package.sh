#!/usr/bin/env bash
# Builds the Debian package: a release build (or the given build folder), then CPack's DEB generator.
# Usage: scripts/package.sh [BUILD_DIR]   (default build/release); the .deb lands in BUILD_DIR/package/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build/release}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_BENCH=OFF >/dev/null
fi
cmake --build "$dir" --target brakmoor brakmoor_assets brakmoor_icons
(cd "$dir" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls "$dir"/package/brakmoor_*.deb
