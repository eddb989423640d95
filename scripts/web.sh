#!/usr/bin/env bash
# Browser build: installs what is missing, builds the WebAssembly game into build/web/page/ and serves it on 127.0.0.1.
#
#   scripts/web.sh                 build, then serve on http://127.0.0.1:8080/ until Ctrl-C
#   scripts/web.sh --port 9000     the same on another port
#   scripts/web.sh --no-serve      build only (the test command uses this)
#
# BRAKMOOR_HOST_BUILD=DIR takes the built assets (atlas, sounds, fonts) from an existing native build
# instead of building them in build/web-host. SDL2 and Box2D are compiled for WebAssembly from Debian's
# source packages once and kept in build/web-deps.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${BRAKMOOR_JOBS:-$(nproc 2>/dev/null || echo 2)}"
serve=1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --no-serve) serve=0 ;;
    --port)
      shift
      [[ "${1:-}" =~ ^[0-9]+$ ]] || { echo "web.sh: --port needs a number" >&2; exit 2; }
      port="$1" ;;
    -h|--help) sed -n '2,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

"$root/scripts/install-deps.sh"

# The toolchain and the tools that fetch and build the libraries' sources.
missing=()
for p in emscripten dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere with npm inside it; Debian's packages only when the commands are missing.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# apt-get source needs deb-src entries: mirror the machine's own Debian entries when none exist.
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local out=/etc/apt/sources.list.d/brakmoor-deb-src.sources
  echo "Adding Debian source entries ($out)"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$out" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/brakmoor-deb-src.list >/dev/null
  else
    echo "web.sh: no Debian package sources found to add source entries for" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" apt-get update -q
}

deps="$root/build/web-deps"
prefix="$deps/prefix"
emver="$(dpkg-query -W -f='${Version}' emscripten)"
sdlver="$(dpkg-query -W -f='${Version}' libsdl2-dev)"
b2ver="$(dpkg-query -W -f='${Version}' libbox2d-dev)"
stamp="emscripten $emver; libsdl2 $sdlver; box2d $b2ver"
if [ "$(cat "$deps/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "== WebAssembly libraries: SDL2 $sdlver, Box2D $b2ver =="
  ensure_deb_src
  rm -rf "$deps"
  mkdir -p "$deps/src" "$prefix/include"
  (cd "$deps/src" && apt-get source -q "libsdl2=$sdlver" "box2d=$b2ver" >/dev/null)
  sdl_src="$(find "$deps/src" -maxdepth 1 -type d -name 'libsdl2-*' | head -n1)"
  b2_src="$(find "$deps/src" -maxdepth 1 -type d -name 'box2d-*' | head -n1)"
  emcmake cmake -S "$sdl_src" -B "$deps/build-sdl2" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null
  cmake --build "$deps/build-sdl2" -j "$jobs" >/dev/null
  cmake --install "$deps/build-sdl2" >/dev/null
  emcmake cmake -S "$b2_src" -B "$deps/build-box2d" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
  cmake --build "$deps/build-box2d" -j "$jobs" >/dev/null
  cmake --install "$deps/build-box2d" >/dev/null
  # Header-only libraries: copied so the WebAssembly build never sees the host's include folder.
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/include/stb "$prefix/include/"
  echo "$stamp" >"$deps/stamp"
fi

# Assets are built by the native tools (rsvg-convert, the atlas packer, the sound synthesiser).
host="${BRAKMOOR_HOST_BUILD:-$root/build/web-host}"
if [ -z "${BRAKMOOR_HOST_BUILD:-}" ]; then
  cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_BENCH=OFF >/dev/null
fi
cmake --build "$host" -j "$jobs" --target brakmoor_assets

echo "== Browser build (build/web/page) =="
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$root/build/web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRAKMOOR_WERROR=ON \
  -DBRAKMOOR_TESTS=OFF -DBRAKMOOR_BENCH=OFF -DBRAKMOOR_WEB_PREFIX="$prefix" \
  -DBRAKMOOR_HOST_ASSETS="$host/assets" >/dev/null
cmake --build "$root/build/web" -j "$jobs"

if [ "$serve" -eq 1 ]; then
  echo "Serving build/web/page on http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec node "$root/src/platform/web/serve.js" "$root/build/web/page" "$port"
fi
