#!/bin/sh
# Profile-guided release build: instrumented build, a training run of the
# benchmark and of perft, then the final build with the profile.
#
# usage: tools/pgo_build.sh [BUILD_DIR] [more cmake options...]
#   BUILD_DIR defaults to build-pgo in the checkout; e.g.
#   tools/pgo_build.sh build-pgo -DKORVALIS_NATIVE=ON
# The binaries are BUILD_DIR/korvalis and BUILD_DIR/korvalis-tool.
set -e
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-pgo}
[ $# -gt 0 ] && shift
case $build in /*) ;; *) build=$PWD/$build ;; esac
profile=$build/pgo-profile

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALIS_PGO=GENERATE \
  -DKORVALIS_PGO_DIR="$profile" "$@" >/dev/null
cmake --build "$build" -j4 --target korvalis korvalis-tool >/dev/null
rm -rf "$profile"

# Training, in a scratch directory (the search writes log.info).
work=$(mktemp -d)
(cd "$work" &&
  "$build/korvalis-tool" bench 8 >/dev/null &&
  "$build/korvalis-tool" perft "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 4 >/dev/null 2>&1 &&
  "$build/korvalis-tool" perft "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 5 >/dev/null 2>&1)
rm -rf "$work"

cmake -S "$repo" -B "$build" -DKORVALIS_PGO=USE >/dev/null
cmake --build "$build" -j4 --target korvalis korvalis-tool >/dev/null
echo "profile-guided build in $build"
