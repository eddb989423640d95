#!/usr/bin/env bash
# The browser build's tests: the page server on a scratch folder (tests/web/serve_test.js), then the page built by
# scripts/web.sh and played in headless Chromium with puppeteer-core.
# Skipped, saying so, when Chromium cannot be installed. BRAKMOOR_HOST_BUILD may name a native build whose assets
# the page packs (the test command passes its own). Screenshots of the run go to the folder given as $1, if any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
command -v node >/dev/null || { "${sudo_cmd[@]}" apt-get update -q && "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends nodejs; }
node "$root/tests/web/serve_test.js"

if ! command -v chromium >/dev/null && [ -z "${BRAKMOOR_CHROMIUM:-}" ]; then
  echo "Installing: chromium"
  if ! { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends chromium ||
         { "${sudo_cmd[@]}" apt-get update -q &&
           DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends chromium; }; }; then
    echo "SKIPPED: the browser test (Chromium could not be installed)"
    exit 0
  fi
fi

"$root/scripts/web.sh" --no-serve

# puppeteer-core at the version the lock file holds, kept in build/web-node.
modules="$root/build/web-node"
if ! cmp -s "$root/tests/web/package-lock.json" "$modules/package-lock.json"; then
  rm -rf "$modules"
  mkdir -p "$modules"
  cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund)
fi

shots=()
if [ -n "${1:-}" ]; then mkdir -p "$1" && shots=(--shots "$1"); fi
node "$root/tests/web/browser_test.js" "$root/build/web/page" "$modules/node_modules" "${shots[@]}"
