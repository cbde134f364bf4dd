#!/usr/bin/env bash
# One case of the page's tests in Chromium (tests/web/page_test.mjs) on the
# page that build_page.sh made, or (CASE verdicts) the page's result lines
# against the native engine's (tests/web/verdict_test.mjs, with the page's
# npm packages); skipped (77) when there is none to test.
#   run_page_test.sh CASE SOURCE_DIR WEB_BUILD_DIR ARTEFACTS KORVALIS
set -euo pipefail
case=$1
source_dir=$2
build=$3
artefacts=$4
korvalis=$5
if ! command -v node >/dev/null || ! command -v npm >/dev/null || [ ! -x /usr/bin/chromium ] ||
   [ ! -f "$build/CMakeCache.txt" ]; then
  echo "SKIPPED: the page's tests need the WebAssembly build, node, npm and /usr/bin/chromium"
  exit 77
fi
if [ ! -f "$build/web/index.html" ]; then
  echo "FAILED: no page in $build/web (the build of the page failed)"
  exit 1
fi
modules=$build/web-build/npm/node_modules
if [ "$case" = verdicts ]; then
  exec node "$source_dir/tests/web/verdict_test.mjs" "$source_dir" "$modules" "$korvalis"
fi
exec node "$source_dir/tests/web/page_test.mjs" "$case" "$build/web" "$modules" \
  "$source_dir/tools/serve-web.py" "$artefacts" "$korvalis"
