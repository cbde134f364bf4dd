#!/usr/bin/env bash
# The engine's command line, in a scratch directory:
#
#   command_line.sh KORVALIS KORVALIS_TOOL
#
# --help and --version answer on standard output with status 0; an unknown
# argument, a bad benchmark depth or an extra argument gets the usage line
# on standard error and status 2, naming the word that has no place; none
# of these starts the engine (no banner, no log). Output that cannot be
# written fails with status 1. The tool's --help and --version answer on
# standard output too. "bench DEPTH" searches the same positions to the same
# node counts as "korvalis-tool bench DEPTH" and ends with the line
# "NODES nodes NPS nps". (The start without an argument is a program case.)
set -u
engine=$(realpath "${1:-}")
tool=$(realpath "${2:-}")
[ -x "$engine" ] && [ -x "$tool" ] || { echo "usage: $0 KORVALIS KORVALIS_TOOL" >&2; exit 2; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-cmdline.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

usage="usage: korvalis [bench [DEPTH] | --help | --version]"

# Runs the engine with the arguments (shell words) in a fresh directory,
# leaving out, err and status there.
run() {  # ARGS
  rm -rf "$tmp/run" && mkdir "$tmp/run"
  eval "args=($1)"
  (cd "$tmp/run" && timeout 60 "$engine" "${args[@]}" < /dev/null > ../out 2> ../err)
  echo $? > "$tmp/status"
}

# Arguments | status | the whole standard output ("-": the help, checked
# below) | the whole standard error (\n between lines).
while IFS='|' read -r args status out err; do
  run "$args"
  [ "$(cat "$tmp/status")" = "$status" ] || fail "korvalis $args: status $(cat "$tmp/status"), not $status"
  if [ "$out" = - ]; then
    head -1 "$tmp/out" | grep -qxF "$usage" || fail "korvalis $args: the help does not begin with the usage line"
    grep -q '^  bench \[DEPTH\]' "$tmp/out" || fail "korvalis $args: the help does not explain bench"
  else
    [ "$(cat "$tmp/out")" = "$out" ] || fail "korvalis $args: standard output is '$(cat "$tmp/out")', not '$out'"
  fi
  [ "$(cat "$tmp/err")" = "$(printf "$err")" ] ||
    fail "korvalis $args: standard error is '$(cat "$tmp/err")', not '$(printf "$err")'"
  [ -z "$(ls "$tmp/run")" ] || fail "korvalis $args: wrote $(ls "$tmp/run")"
done <<EOF
--version|0|Korvalis 0.50|
--help|0|-|
-x|2||korvalis: unknown option '-x'\n$usage
--hlep|2||korvalis: unknown option '--hlep'\n$usage
help|2||korvalis: unknown option 'help'\n$usage
xboard|2||korvalis: unknown option 'xboard'\n$usage
--version --help|2||korvalis: unknown option '--help'\n$usage
--help extra|2||korvalis: unknown option 'extra'\n$usage
--version extra|2||korvalis: unknown option 'extra'\n$usage
''|2||korvalis: unknown option ''\n$usage
bench 1|2||korvalis: the bench depth must be a number from 2 to 60\n$usage
bench 61|2||korvalis: the bench depth must be a number from 2 to 60\n$usage
bench nine|2||korvalis: the bench depth must be a number from 2 to 60\n$usage
bench 3x|2||korvalis: the bench depth must be a number from 2 to 60\n$usage
bench 3 4|2||korvalis: unknown option '4'\n$usage
EOF

# The benchmark: the tool's positions and node counts, and the last line.
run "bench 3"
[ "$(cat "$tmp/status")" = 0 ] || fail "korvalis bench 3: status $(cat "$tmp/status")"
[ -s "$tmp/err" ] && fail "korvalis bench 3 wrote to standard error: $(cat "$tmp/err")"
mv "$tmp/out" "$tmp/engine.out"
(cd "$tmp/run" && timeout 60 "$tool" bench 3 > ../tool.out 2> /dev/null) || fail "korvalis-tool bench 3 failed"
positions() { sed -n 's/^\(position *[0-9]*: *[0-9]* nodes\) .* ms  \(.*\)$/\1 \2/p' "$1"; }
[ "$(positions "$tmp/engine.out" | wc -l)" -gt 0 ] || fail "korvalis bench 3 printed no position lines"
[ "$(positions "$tmp/engine.out")" = "$(positions "$tmp/tool.out")" ] ||
  fail "korvalis bench 3 and korvalis-tool bench 3 differ in their positions or nodes"
last=$(tail -1 "$tmp/engine.out")
tool_nodes=$(sed -n 's/^bench: \([0-9]*\) nodes [0-9]* nps$/\1/p' "$tmp/tool.out")
[[ $last =~ ^([0-9]+)\ nodes\ [0-9]+\ nps$ ]] || fail "the last line of korvalis bench 3 is '$last'"
[ "${BASH_REMATCH[1]:-}" = "$tool_nodes" ] || fail "korvalis bench 3 counts ${BASH_REMATCH[1]:-no} nodes, the tool $tool_nodes"

# Output that cannot be written (a full disk: /dev/full) is a failure:
# status 1 and one message on standard error, for the engine and the tool.
if [ -w /dev/full ]; then
  while IFS='|' read -r name args; do
    program=$engine
    [ "$name" = korvalis-tool ] && program=$tool
    rm -rf "$tmp/run" && mkdir "$tmp/run"
    eval "args=($args)"
    (cd "$tmp/run" && timeout 60 "$program" "${args[@]}" < /dev/null > /dev/full 2> ../err)
    status=$?
    [ $status -eq 1 ] || fail "$name ${args[*]} > /dev/full: status $status, not 1"
    [ "$(cat "$tmp/err")" = "$name: cannot write standard output (No space left on device)" ] ||
      fail "$name ${args[*]} > /dev/full: standard error is '$(cat "$tmp/err")'"
  done <<EOF
korvalis|--version
korvalis|--help
korvalis|bench 3
korvalis-tool|--version
korvalis-tool|--help
EOF
fi

# The tool's help and version go to standard output with status 0.
for args in --help --version; do
  rm -rf "$tmp/run" && mkdir "$tmp/run"
  (cd "$tmp/run" && timeout 60 "$tool" $args < /dev/null > ../out 2> ../err)
  status=$?
  [ $status -eq 0 ] || fail "korvalis-tool $args: status $status, not 0"
  [ -s "$tmp/err" ] && fail "korvalis-tool $args wrote to standard error: $(cat "$tmp/err")"
  case $args in
    --help) grep -q '^usage: korvalis-tool perft ' "$tmp/out" && grep -q 'korvalis-tool --help | --version$' "$tmp/out" ||
              fail "korvalis-tool --help: standard output is '$(cat "$tmp/out")'" ;;
    --version) [ "$(cat "$tmp/out")" = "korvalis-tool 0.50" ] ||
                 fail "korvalis-tool --version: standard output is '$(cat "$tmp/out")'" ;;
  esac
done

[ $failed -eq 0 ] && echo "PASS: command line"
exit $failed
