#!/bin/sh
# Peak memory of the game in a real window (Xvfb, via window-play): plays bench/window_memory.actions
# on map 3 from a fresh profile and reads /proc/<pid>/status while it runs. Prints VmHWM and, at the
# moment of the largest resident size, its anonymous / file-backed / shared split. With several
# build folders it runs them in turn (A, B, A, B, ...); each line is one run.
#
#   bench/window_memory.sh [BUILD_DIR ...] [--runs N] [--size WxH] [--shots DIR] [-- GAME_ARGS...]
#   (default build/release, 3 runs, the game's first window size; GAME_ARGS go to the game after --map 3 --prefs FILE)
# With --size the window is resized to WxH once it opens and the actions' pixels, written for 854x480, are scaled
# by the interface's own factor (the shorter side's), so the same cards and buttons are pressed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
play=${WINDOW_PLAY:-$root/../shared/tools/window-play}
[ -x "$play" ] || play=/work/shared/tools/window-play
builds=""
runs=3
shots=""
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --shots) mkdir -p "$2"; shots=$(cd "$2" && pwd); shift 2 ;;
    --size) export WINDOW_SIZE=$2; shift 2 ;;
    --) shift; break ;;
    *) builds="$builds $(cd "$1" && pwd)"; shift ;;
  esac
done
[ -n "$builds" ] || builds=$root/build/release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -n "$shots" ] || shots=$scratch
factor=1
if [ -n "${WINDOW_SIZE:-}" ]; then
  factor=$(awk -v w="${WINDOW_SIZE%x*}" -v h="${WINDOW_SIZE#*x}" 'BEGIN { f = w / 854; if (h / 480 < f) f = h / 480; print f }')
fi
sed "s#SHOTS#$shots#g" "$root/bench/window_memory.actions" |
  awk -v f="$factor" '$1 == "click" || $1 == "drag" { for (i = 2; i <= NF; i++) $i = int($i * f + 0.5) } { print }' > "$scratch/actions"

kb() { sed -n "s/^$1:[[:space:]]*\([0-9]*\) kB/\1/p" "$2"; }

one() {  # build [game args]
  build=$1; shift
  rm -f "$scratch/prefs.json" "$scratch/pid" "$scratch/best" "$scratch/gl" "$scratch/cpu"
  # The game runs under a wrapper that leaves its pid behind and becomes the game (exec).
  printf '#!/bin/sh\necho $$ > "%s/pid"\nexec "%s/brakmoor" "$@"\n' "$scratch" "$build" > "$scratch/game"
  chmod +x "$scratch/game"
  "$play" "$scratch/game" "$scratch/actions" --map 3 --prefs "$scratch/prefs.json" "$@" &
  player=$!
  while [ ! -s "$scratch/pid" ] && kill -0 "$player" 2>/dev/null; do sleep 0.05; done
  pid=$(cat "$scratch/pid" 2>/dev/null || echo "")
  best=0
  while [ -n "$pid" ] && cp "/proc/$pid/status" "$scratch/status" 2>/dev/null; do
    rss=$(kb VmRSS "$scratch/status")
    if [ -n "$rss" ] && [ "$rss" -ge "$best" ]; then best=$rss; cp "$scratch/status" "$scratch/best"; fi
    if [ -n "$rss" ]; then
      kb VmHWM "$scratch/status" > "$scratch/hwm"
      # CPU time so far (user + system, clock ticks) and whether a GL driver is mapped.
      cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || true)
      [ -z "$cpu" ] || echo "$cpu" > "$scratch/cpu"
      grep -q -e '_dri\.so' -e 'libGLX_mesa' "/proc/$pid/maps" 2>/dev/null && echo yes > "$scratch/gl"
    fi
    sleep 0.2
  done
  wait "$player" || echo "window-play failed for $build" >&2
  [ -f "$scratch/best" ] || { echo "$build: no reading"; return; }
  awk -v b="$build" -v hwm="$(cat "$scratch/hwm")" -v cpu="$(cat "$scratch/cpu" 2>/dev/null || echo 0)" -v tick="$(getconf CLK_TCK)" \
    -v gl="$(cat "$scratch/gl" 2>/dev/null || echo no)" '
    /^VmRSS:/ { rss = $2 } /^RssAnon:/ { anon = $2 } /^RssFile:/ { file = $2 } /^RssShmem:/ { shm = $2 }
    END { printf "%s  VmHWM %.1f MB  (at the largest VmRSS %.1f MB: anonymous %.1f, file-backed %.1f, shared %.1f)  CPU %.1f s  GL loaded: %s\n",
          b, hwm / 1024, rss / 1024, anon / 1024, file / 1024, shm / 1024, cpu / tick, gl }' "$scratch/best"
}

i=0
while [ "$i" -lt "$runs" ]; do
  for b in $builds; do one "$b" "$@"; done
  i=$((i + 1))
done
