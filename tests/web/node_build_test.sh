#!/usr/bin/env bash
# The WebAssembly engine under node, run by ctest after the native build:
#
#   node_build_test.sh build BUILD_DIR SOURCE_DIR   builds it as the README
#       says (emcmake cmake, then the korvalis target) into BUILD_DIR/web
#       (skipped without emcmake, emcc or node).
#   node_build_test.sh bench BUILD_DIR SOURCE_DIR   "node korvalis.js bench"
#       searches the native build's node count; the UCI option Threads
#       says that the web build has one thread, and a Hash beyond its
#       memory is refused.
#   node_build_test.sh uci BUILD_DIR SOURCE_DIR GROUP...   the live UCI
#       sessions of tests/uci (input while thinking, go infinite and stop,
#       positions, the forms of go) with the web engine (skipped without
#       python3).
#
# Exit status 0 passed, 1 failed, 77 skipped.
set -u
mode=${1:-}
build=$(realpath "${2:-}")
source=$(realpath "${3:-}")
usage="usage: $0 build|bench|uci BUILD_DIR SOURCE_DIR [GROUP...]"
[ -d "$build" ] && [ -d "$source" ] || { echo "$usage" >&2; exit 2; }
shift 3

web=$build/web
engine=$web/korvalis.js
# The bench node count of every build (and the commit messages' Bench).
BENCH_NODES=50909692

skip() { echo "SKIP: $*"; exit 77; }
need_engine() {
  [ -f "$engine" ] || skip "no web build ($engine): emcmake, emcc or node is missing"
  command -v node >/dev/null || skip "node is not installed"
}

case "$mode" in
build)
  for tool in emcmake emcc node; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian: apt-get install emscripten node-acorn)"
  done
  rm -f "$engine"
  # emcc writes its compiled C library into its cache on first use; where
  # that is not writable, into the build folder.
  cache=$(em-config CACHE 2>/dev/null)
  if [ -n "$cache" ] && [ ! -w "$cache" ]; then export EM_CACHE=$web/emcache; fi
  emcmake cmake -S "$source" -B "$web" -DCMAKE_BUILD_TYPE=Release || { echo "FAIL: configure"; exit 1; }
  cmake --build "$web" --target korvalis -j4 || { echo "FAIL: build"; exit 1; }
  [ -f "$engine" ] && [ -f "$web/korvalis.wasm" ] || { echo "FAIL: no korvalis.js and korvalis.wasm"; exit 1; }
  ;;
bench)
  need_engine
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-web.XXXXXX") || exit 2
  trap 'rm -rf "$tmp"' EXIT
  cd "$tmp" || exit 2
  failed=0
  out=$(node "$engine" bench 2>&1)
  status=$?
  last=$(printf '%s\n' "$out" | tail -n 1)
  case "$last" in
  "$BENCH_NODES nodes "*" nps") ;;
  *) echo "FAIL: bench ended with \"$last\" (status $status), not $BENCH_NODES nodes"; failed=1 ;;
  esac
  [ "$status" -eq 0 ] || { echo "FAIL: bench exit status $status"; failed=1; }
  # One thread; tables larger than 32-bit addresses reach are refused (not
  # wrapped around to small ones) and the search goes on with the old ones.
  out=$(printf 'uci\nsetoption name Hash value 65536\nposition startpos\ngo depth 4\n' | node "$engine" 2>&1)
  threads=$(printf '%s\n' "$out" | grep '^option name Threads ')
  [ "$threads" = "option name Threads type spin default 1 min 1 max 1" ] ||
    { echo "FAIL: the Threads option reads \"$threads\""; failed=1; }
  printf '%s\n' "$out" | grep -qx 'info string Hash: no memory for 65536 MB, the tables stay at 32 MB' ||
    { echo "FAIL: Hash 65536 was not refused"; failed=1; }
  printf '%s\n' "$out" | grep -q '^bestmove ' || { echo "FAIL: no bestmove after the refused Hash"; failed=1; }
  exit "$failed"
  ;;
uci)
  need_engine
  command -v python3 >/dev/null || skip "python3 is not installed"
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-web.XXXXXX") || exit 2
  trap 'rm -rf "$tmp"' EXIT
  # The session driver starts an engine program: one that runs node.
  printf '#!/bin/sh\nexec node "%s" "$@"\n' "$engine" > "$tmp/korvalis"
  chmod +x "$tmp/korvalis"
  python3 "$source/tests/uci/uci_transcripts.py" --engine "$tmp/korvalis" --data "$source/tests/data" "$@"
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
