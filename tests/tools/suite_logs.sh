#!/usr/bin/env bash
# korvalis-tool suite and the log that holds its result: a log.testsuite
# that cannot take the run fails the tool with one message (before any
# search when the log is no file to write, after the run when the write
# fails, the run then kept in the scratch directory, also under a file size
# limit whose signal is at its default), and two runs side by side each
# land whole.
#
#   suite_logs.sh KORVALIS_TOOL
set -u
tool=$(realpath "${1:-}")
[ -x "$tool" ] || { echo "usage: $0 KORVALIS_TOOL" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-suitelogs.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

suite() {
  for i in $(seq "$2"); do
    echo "4k3/5p2/8/8/8/5Q2/8/4K3 w - - am Qxf7+; id \"$1$i\";"
  done
}

# A fresh directory with a suite of four records.
fresh() {
  rm -rf "$tmp/run" "$tmp/scratch"
  mkdir "$tmp/run" "$tmp/scratch"
  cd "$tmp/run" || exit 2
  suite p 4 > suite.epd
}

# A log that is no regular file: refused at once, nothing searched.
for kind in directory fifo; do
  fresh
  case $kind in directory) mkdir log.testsuite ;; fifo) mkfifo log.testsuite ;; esac
  TMPDIR=$tmp/scratch timeout 20 "$tool" suite suite.epd -j 2 -t 5 > out 2> err
  status=$?
  [ $status -eq 1 ] || fail "$kind: exit status $status, expected 1"
  [ "$(grep -c . err)" -eq 1 ] && grep -q '^korvalis-tool suite: cannot write log.testsuite (' err ||
    fail "$kind: standard error: $(cat err)"
  [ ! -s out ] || fail "$kind: standard output: $(cat out)"
done

# A log that fails at the write (the file size limit stands for a full
# disk), with SIGXFSZ ignored and at its default: one message, nothing of
# the run in the log, the run kept in the scratch directory and nothing
# else of it left there.
for xfsz in --ignore-signal=XFSZ --default-signal=XFSZ; do
  fresh
  head -c 2000 /dev/zero | tr '\0' 'x' > log.testsuite
  (ulimit -f 2; TMPDIR=$tmp/scratch exec env "$xfsz" "$tool" suite suite.epd -j 2 -t 0.05 > out 2> err)
  status=$?
  [ $status -eq 1 ] || fail "full, $xfsz: exit status $status, expected 1"
  [ "$(wc -c < log.testsuite)" -eq 2000 ] || fail "full, $xfsz: log.testsuite is $(wc -c < log.testsuite) bytes, not 2000"
  kept=$(sed -n 's/^korvalis-tool suite: could not write log.testsuite (File too large); this run.s log is in //p' err)
  [ "$(grep -c . err)" -eq 2 ] || fail "full, $xfsz: standard error: $(cat err)"
  if [ -n "$kept" ] && [ -f "$kept" ]; then
    [ "$(head -n 1 "$kept")" = "Testsuite: suite.epd" ] && grep -qx 'Total positions: 4' "$kept" ||
      fail "full, $xfsz: the kept log: $(cat "$kept")"
    left=$(find "$tmp/scratch" -mindepth 1 ! -path "$kept" ! -path "$(dirname "$kept")")
    [ -z "$left" ] || fail "full, $xfsz: the scratch directory also holds $left"
  else
    fail "full, $xfsz: no kept log named: $(cat err)"
  fi
done

# A run too long for the limit even in the scratch directory: its verdicts
# are lost, said once, and no scratch directory stays.
fresh
long=$(head -c 200 /dev/zero | tr '\0' 'i')
suite "$long" 6 > suite.epd
: > log.testsuite
(ulimit -f 1; TMPDIR=$tmp/scratch exec env --default-signal=XFSZ "$tool" suite suite.epd -j 2 -t 0.05 > out 2> err)
status=$?
[ $status -eq 1 ] || fail "lost: exit status $status, expected 1"
[ ! -s log.testsuite ] || fail "lost: log.testsuite holds $(wc -c < log.testsuite) bytes"
[ "$(grep -c . err)" -eq 2 ] &&
  grep -qx "korvalis-tool suite: could not write log.testsuite (File too large); this run's verdicts are lost" err ||
  fail "lost: standard error: $(cat err)"
[ -z "$(ls "$tmp/scratch")" ] || fail "lost: the scratch directory holds $(cd "$tmp/scratch" && find .)"

# Two runs at once in one directory: each run's lines stay together.
fresh
suite q 4 > other.epd
TMPDIR=$tmp/scratch "$tool" suite suite.epd -j 1 -t 0.3 2> err1 &
first=$!
TMPDIR=$tmp/scratch "$tool" suite other.epd -j 1 -t 0.3 2> err2 &
second=$!
wait $first || fail "side by side: the first run failed: $(cat err1)"
wait $second || fail "side by side: the second run failed: $(cat err2)"
for name in suite.epd other.epd; do
  letter=p
  [ $name = other.epd ] && letter=q
  run=$(sed -n "/^Testsuite: $name\$/,/^-\{45\}\$/p" log.testsuite)
  own=$(grep -c "^$letter[0-9]: " <<< "$run")
  others=$(grep -c "^[^$letter][0-9]: \|^Testsuite: " <<< "$run")
  [ "$own" -eq 4 ] && [ "$others" -eq 1 ] || fail "side by side: $name holds $own of its verdicts and $others other lines"
done
mkdir merged && (cd merged && "$tool" suitemerge both ../log.testsuite 2> err) ||
  fail "side by side: suitemerge refuses the log: $(cat merged/err)"

[ $failed -eq 0 ] && echo "PASS: suite logs"
exit $failed
