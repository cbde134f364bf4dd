#!/usr/bin/env bash
# Runs every fuzz target for a given time, a few at a time, and reports the
# executions of each and whatever it found.
#
#   fuzz/run_all.sh SECONDS [TARGET...]
#
# Builds the targets first when needed (clang++-14, in build-fuzz next to
# fuzz/; BUILD_DIR overrides it). JOBS targets run side by side (default 2).
# Each target works in fuzz/out/<target>/: its working directory (the
# command-loop targets write their logs there), the inputs it found
# (corpus/, grown from the seeds in fuzz/corpus/<target>/, which stay
# untouched), crash reproducers (artifacts/) and its output (fuzz.log).
# Exit status 1 when any target failed.
set -u

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
fuzz_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$fuzz_dir")
build_dir=${BUILD_DIR:-$source_dir/build-fuzz}
jobs=${JOBS:-2}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fen epd san coord book console protocol uci)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$fuzz_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER="${CXX:-clang++-14}" >/dev/null || exit 1
fi
cmake --build "$build_dir" -j"$jobs" >/dev/null || { echo "build failed" >&2; exit 1; }

# Input size limits and extra options per target.
options_for() {
  case $1 in
    fen) echo "-max_len=160" ;;
    epd) echo "-max_len=1024" ;;
    san | coord) echo "-max_len=32" ;;
    book) echo "-max_len=8192" ;;
    console | protocol | uci) echo "-max_len=4096 -dict=$fuzz_dir/commands.dict" ;;
  esac
}

run_one() {
  local target=$1
  local out=$fuzz_dir/out/$target
  mkdir -p "$out/corpus" "$out/artifacts" "$out/work"
  cp "$source_dir/openings.bok" "$fuzz_dir/suite.epd" "$out/work/" 2>/dev/null
  # shellcheck disable=SC2046
  (cd "$out/work" &&
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64} \
      UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
      "$build_dir/fuzz_$target" $(options_for "$target") \
      -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -close_fd_mask=3 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
      "$out/corpus" "$fuzz_dir/corpus/$target" >"$out/fuzz.log" 2>&1)
  echo $? >"$out/status"
}

running=0
for target in "${targets[@]}"; do
  if [ ! -x "$build_dir/fuzz_$target" ]; then
    echo "no such target: $target" >&2
    exit 2
  fi
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-10s %12s %10s  %s\n' target executions "exec/s" result
for target in "${targets[@]}"; do
  out=$fuzz_dir/out/$target
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/fuzz.log" | tail -1)
  status=$(cat "$out/status")
  if [ "$status" = 0 ]; then
    result=ok
  else
    result="FAILED (status $status, see $out/fuzz.log and $out/artifacts/)"
    failed=1
  fi
  printf '%-10s %12s %10s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "$result"
done
exit $failed
