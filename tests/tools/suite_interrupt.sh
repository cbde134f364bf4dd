#!/usr/bin/env bash
# korvalis-tool suite stopped by an interrupt (as Ctrl-C sends it) or a
# hangup (a closed terminal or ssh session): the workers end at once, and
# log.testsuite still gets the verdicts of the positions finished and their
# summary; no worker and no scratch directory is left behind.
#
#   suite_interrupt.sh KORVALIS_TOOL
set -u
tool=$(realpath "${1:-}")
[ -x "$tool" ] || { echo "usage: $0 KORVALIS_TOOL" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-interrupt.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/scratch" "$tmp/run"
cd "$tmp/run" || exit 2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Eight positions of five seconds each on two workers: twenty seconds, if
# nothing stopped it.
for i in 1 2 3 4 5 6 7 8; do
  echo "4k3/5p2/8/8/8/5Q2/8/4K3 w - - am Qxf7+; id \"p$i\";"
done > suite.epd

for signal in INT HUP; do
  rm -f log.testsuite err
  TMPDIR=$tmp/scratch "$tool" suite suite.epd -j 2 -t 5 2> err &
  pid=$!
  # Stop it once the first two verdicts are in: the log gets the run only at
  # its end, but both workers searching a later record means that two are
  # done.
  for _ in $(seq 300); do
    later=$(cat "$tmp"/scratch/*/w*/record.epd 2>/dev/null | grep -c '"p[3-8]"')
    [ "${later:-0}" -ge 2 ] && break
    sleep 0.1
  done
  start=$(date +%s%N)
  kill -$signal $pid
  wait $pid
  status=$?
  took=$(( ($(date +%s%N) - start) / 1000000 ))

  [ $status -eq 130 ] || fail "$signal: exit status $status, expected 130"
  # Well before the next two positions would have finished.
  [ $took -lt 4000 ] || fail "$signal: it took $took ms to stop"
  verdicts=$(grep -c '^p[0-9]: ' log.testsuite)
  total=$(sed -n 's/^Total positions: //p' log.testsuite)
  [ "$(head -n 1 log.testsuite)" = "Testsuite: suite.epd" ] || fail "$signal: no header"
  [ -n "$total" ] && [ "$total" -eq "$verdicts" ] || fail "$signal: summary total '$total' for $verdicts verdicts"
  [ "$verdicts" -ge 2 ] && [ "$verdicts" -lt 8 ] || fail "$signal: $verdicts verdicts"
  tail -n 3 log.testsuite | head -n 1 | grep -qx -- '-\{45\}' || fail "$signal: no closing line"
  grep -q '(interrupted)$' err || fail "$signal: no interrupted note on standard error"
  [ -z "$(ls "$tmp/scratch")" ] || fail "$signal: scratch directories left: $(ls "$tmp/scratch")"
  # A worker would still be working in its (deleted) directory.
  for cwd in /proc/[0-9]*/cwd; do
    case $(readlink "$cwd" 2>/dev/null) in "$tmp"/scratch/*) fail "$signal: a worker is still running: $cwd" ;; esac
  done
done
[ $failed -eq 0 ] && echo "PASS: interrupted and hung up"
exit $failed
