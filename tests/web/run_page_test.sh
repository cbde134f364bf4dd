#!/usr/bin/env bash
# One case of the page's tests in Chromium (tests/web/page_test.mjs) on the
# page that build_page.sh made; skipped (77) when that build was skipped.
#   run_page_test.sh CASE SOURCE_DIR BUILD_DIR ARTEFACTS KORVALIS
set -euo pipefail
case=$1
source_dir=$2
build_dir=$3
artefacts=$4
korvalis=$5
if ! command -v node >/dev/null || [ ! -x /usr/bin/chromium ] || ! command -v emcmake >/dev/null; then
  echo "SKIPPED: the page's tests need node, Emscripten and /usr/bin/chromium"
  exit 77
fi
if [ ! -f "$build_dir/web/index.html" ]; then
  echo "FAILED: no page in $build_dir/web (the build of the page failed)"
  exit 1
fi
exec node "$source_dir/tests/web/page_test.mjs" "$case" "$build_dir/web" "$build_dir/web-build/npm/node_modules" \
  "$source_dir/tools/serve-web.py" "$artefacts" "$korvalis"
