#!/usr/bin/env bash
# Adds the browser page (the target web) to the WebAssembly build that
# node_build_test.sh made, once for all the page's tests. Skipped (77)
# without that build, npm or Chromium.
#   build_page.sh WEB_BUILD_DIR
set -euo pipefail
build=$1
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "SKIPPED: no WebAssembly build in $build (emcmake, emcc or node is missing)"
  exit 77
fi
command -v npm >/dev/null || { echo "SKIPPED: npm is missing (it installs the page's packages)"; exit 77; }
[ -x /usr/bin/chromium ] || { echo "SKIPPED: /usr/bin/chromium is missing (apt-get install chromium)"; exit 77; }
# The same compiled C libraries as the node build's (emcc's cache, or the
# build's own where the cache is not writable).
cache=$(em-config CACHE 2>/dev/null || true)
if [ -n "$cache" ] && [ ! -w "$cache" ]; then export EM_CACHE=$build/emcache; fi
cmake --build "$build" --target web -j8
