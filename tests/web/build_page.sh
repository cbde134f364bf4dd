#!/usr/bin/env bash
# Builds the browser page once for the web tests: an Emscripten build of the
# source tree with the target web. Skipped (77) without Emscripten, node and
# npm, or Chromium.
#   build_page.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
for tool in emcmake em++ node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (apt-get install emscripten node-acorn nodejs npm)"
    exit 77
  fi
done
if [ ! -x /usr/bin/chromium ]; then
  echo "SKIPPED: /usr/bin/chromium is missing (apt-get install chromium)"
  exit 77
fi
# Debian's Emscripten runs its optimizer with node, which finds acorn here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >"$build_dir.configure.log" 2>&1 ||
  { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" --target web -j8
