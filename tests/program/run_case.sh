#!/usr/bin/env bash
# Runs one whole-program case: the engine (or the developer tool) in a fresh
# scratch directory with a scripted standard input, then compares standard
# output, standard error, the exit status and files left in the directory
# (the logs) with what the case expects.
#
#   run_case.sh CASE.test KORVALIS [KORVALIS_TOOL] SOURCE_DIR
#
# A case file starts with comment lines ("#") and then holds sections, each
# opened by a line beginning with "@"; a section's lines run up to the next
# "@" line and are taken literally, blank lines included.
#
#   @stdin               the lines given to standard input
#   @stdout              expected standard output
#   @stderr              expected standard error (not compared when absent)
#   @log.info            expected contents of log.info after the run
#   @log.result          ... of log.result   (also @log.testsuite)
#   @expect-file NAME    expected contents of any file NAME after the run
#   @no-file NAME        NAME must not exist after the run
#   @file NAME           a file written into the directory before the run
#   @copy SRC [NAME]     copies SRC (relative to the source directory) into
#                        the directory before the run, as NAME
#   @status N            the expected exit status (default 0)
#   @tool ARGS...        runs the developer tool with these shell words
#                        instead of the engine
#   @timeout SECONDS     limit for the run (default 120)
#
# In expected text "<<*>>" matches any characters within a line, a line
# that is exactly "<<...>>" matches any number of whole lines (as few as
# the rest allows), "\e" stands for the escape character, and a last line
# "<<noeol>>" says that the text ends without a line end. A line
# "<<board PLACEMENT>>" stands for the 17 lines of the board diagram of a FEN
# piece placement, "<<banner>>" for the 8 lines the engine prints at
# start-up, and "<<uci handshake>>" for the engine's reply to "uci" (its id
# lines, its options and "uciok"), the lines of tests/uci/handshake.txt,
# which the live UCI tests expect too. In @stdin and
# @file sections "<<noeol>>" as the last line leaves the last line end off.
# A line that has to begin with "@" is written with "@@".
#
# Set KEEP_CASE_DIR=1 to keep the scratch directory for inspection.
set -u

if [ $# -lt 3 ]; then
  echo "usage: $0 CASE.test KORVALIS [KORVALIS_TOOL] SOURCE_DIR" >&2
  exit 2
fi
case_file=$1
engine=$2
if [ $# -ge 4 ]; then
  tool=$3
  source_dir=$4
else
  tool=""
  source_dir=$3
fi

# The run happens elsewhere, so relative paths are made absolute.
absolute() { case $1 in /*|"") printf '%s' "$1" ;; *) printf '%s/%s' "$PWD" "$1" ;; esac; }
case_file=$(absolute "$case_file")
engine=$(absolute "$engine")
tool=$(absolute "$tool")
source_dir=$(absolute "$source_dir")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-case.XXXXXX") || exit 2
if [ "${KEEP_CASE_DIR:-0}" = 1 ]; then
  echo "scratch directory: $scratch"
else
  trap 'rm -rf "$scratch"' EXIT
fi
case_dir=$scratch/case
run_dir=$scratch/run
mkdir -p "$case_dir" "$run_dir"

# Split the case into its parts: one file per section in $case_dir, and a
# list of the one-line directives.
awk -v dir="$case_dir" -v run="$run_dir" '
  function finish() {
    if (out == "") return
    if (raw && n > 0 && lines[n] == "<<noeol>>") { n--; noeol = 1 } else noeol = 0
    printf "" > out
    for (i = 1; i <= n; i++) {
      if (i < n || !noeol) printf "%s\n", lines[i] > out
      else printf "%s", lines[i] > out
    }
    close(out)
    out = ""
  }
  function start(file, is_raw) { finish(); out = file; raw = is_raw; n = 0 }
  BEGIN { out = ""; nexp = 0; seen_section = 0 }
  /^@@/ { if (out != "") lines[++n] = substr($0, 2); next }
  /^@/ {
    seen_section = 1
    word = $1; rest = $0; sub(/^@[^ ]*[ ]*/, "", rest)
    if (word == "@stdin") start(dir "/stdin", 1)
    else if (word == "@stdout") { start(dir "/expect.stdout", 0); print "compare stdout" > (dir "/directives") }
    else if (word == "@stderr") { start(dir "/expect.stderr", 0); print "compare stderr" > (dir "/directives") }
    else if (word ~ /^@log\./) {
      nexp++; start(dir "/expect." nexp, 0)
      print "file " nexp " " substr(word, 2) > (dir "/directives")
    } else if (word == "@expect-file") {
      nexp++; start(dir "/expect." nexp, 0)
      print "file " nexp " " rest > (dir "/directives")
    } else if (word == "@file") start(run "/" rest, 1)
    else {
      finish()
      if (word == "@no-file") print "nofile " rest > (dir "/directives")
      else if (word == "@copy") print "copy " rest > (dir "/directives")
      else if (word == "@status") print "status " rest > (dir "/directives")
      else if (word == "@tool") print "tool " rest > (dir "/directives")
      else if (word == "@timeout") print "timeout " rest > (dir "/directives")
      else { print "unknown section " word > "/dev/stderr"; bad = 1 }
    }
    next
  }
  { if (out != "") lines[++n] = $0
    else if (seen_section && $0 != "") { print "text outside a section: " $0 > "/dev/stderr"; bad = 1 } }
  END { finish(); close(dir "/directives"); exit bad }
' "$case_file" || { echo "FAIL: cannot read case $case_file"; exit 2; }
touch "$case_dir/directives"
[ -f "$case_dir/stdin" ] || : > "$case_dir/stdin"

expected_status=0
time_limit=120
use_tool=""
declare -a tool_args=()
while read -r kind rest; do
  case $kind in
    status) expected_status=$rest ;;
    timeout) time_limit=$rest ;;
    tool) use_tool=1; eval "tool_args=($rest)" ;;
    copy)
      read -r src dest <<<"$rest"
      cp "$source_dir/$src" "$run_dir/${dest:-$(basename "$src")}" ||
        { echo "FAIL: cannot copy $src"; exit 1; }
      ;;
  esac
done <"$case_dir/directives"

# The run.
if [ -n "$use_tool" ]; then
  if [ -z "$tool" ]; then
    echo "SKIP: no developer tool built"
    exit 0
  fi
  command=("$tool" "${tool_args[@]}")
else
  command=("$engine")
fi
(cd "$run_dir" && timeout "$time_limit" "${command[@]}" <"$case_dir/stdin" \
  >"$case_dir/actual.stdout" 2>"$case_dir/actual.stderr")
status=$?

# Compares an actual file with an expected text (see the header).
matches() {
  awk -v expected="$1" -v expanded="$1.expanded" -v handshake="$source_dir/tests/uci/handshake.txt" '
    function line_matches(pat, s,   parts, np, k, pos, at) {
      if (index(pat, "<<*>>") == 0) return pat == s
      np = split(pat, parts, /<<\*>>/)
      if (substr(s, 1, length(parts[1])) != parts[1]) return 0
      pos = length(parts[1]) + 1
      for (k = 2; k < np; k++) {
        at = index(substr(s, pos), parts[k])
        if (at == 0) return 0
        pos += at - 1 + length(parts[k])
      }
      if (length(parts[np]) > length(s) - pos + 1) return 0
      return substr(s, length(s) - length(parts[np]) + 1) == parts[np]
    }
    function match_from(i, j,   k) {
      while (i <= ne) {
        if (E[i] == "<<...>>") {
          for (k = j; k <= na + 1; k++) if (match_from(i + 1, k)) return 1
          return 0
        }
        if (j > na || !line_matches(E[i], A[j])) { if (i > worst) { worst = i; worst_j = j }; return 0 }
        i++; j++
      }
      return j > na
    }
    # The board diagram of a FEN piece placement, as "show" prints it.
    function add_board(fen,   cell, white, sq, i, ch, up, r, f, line) {
      for (i = 0; i < 64; i++) { cell[i] = " "; white[i] = 0 }
      sq = 0
      for (i = 1; i <= length(fen) && sq < 64; i++) {
        ch = substr(fen, i, 1)
        if (ch == "/") continue
        if (ch ~ /[1-8]/) { sq += ch + 0; continue }
        up = toupper(ch)
        cell[sq] = (up == "P") ? "p" : up
        white[sq] = (ch == up)
        sq++
      }
      E[++ne] = "  ---------------------------------"
      for (r = 0; r < 8; r++) {
        line = (8 - r) " "
        for (f = 0; f < 8; f++) {
          sq = r * 8 + f
          line = line "|" (white[sq] ? "\033[7m" : "") " " cell[sq] " \033[0m"
        }
        E[++ne] = line "|"
        if (r < 7) E[++ne] = "  |---+---+---+---+---+---+---+---|"
      }
      E[++ne] = "  ---------------------------------"
      E[++ne] = "    A   B   C   D   E   F   G   H"
    }
    BEGIN {
      ne = 0
      while ((getline l < expected) > 0) {
        if (l ~ /^<<board [^ ]+>>$/) { add_board(substr(l, 9, length(l) - 10)); continue }
        if (l == "<<banner>>") {
          E[++ne] = "size of refutation table = 6144 kb"
          E[++ne] = "size of transposition table = 24576 kb"
          E[++ne] = "size of pawn hashtable = 1152 kb"
          E[++ne] = ""
          E[++ne] = "This is Korvalis v. 0.50 VQ"
          E[++ne] = "A chess engine for the console, xboard and UCI; moves go as e2e4 or a7a8q."
          E[++ne] = ""
          E[++ne] = "Type '"'"'help'"'"' for a list of commands."
          continue
        }
        if (l == "<<uci handshake>>") {
          # An unreadable file leaves a line no output matches, and says why.
          nh = 0
          while ((got = (getline h < handshake)) > 0) { E[++ne] = h; nh++ }
          close(handshake)
          if (got < 0 || nh == 0) E[++ne] = "<<cannot read " handshake ">>"
          continue
        }
        gsub(/\\e/, "\033", l); E[++ne] = l
      }
      noeol = 0
      if (ne > 0 && E[ne] == "<<noeol>>") { ne--; noeol = 1 }
      printf "" > expanded
      for (i = 1; i <= ne; i++) print E[i] > expanded
      close(expanded)
    }
    { A[++na] = $0 }
    END {
      worst = 0; worst_j = 0
      if (!match_from(1, 1)) {
        if (worst > 0) printf "first mismatch: expected line %d: %s\n      actual line %d: %s\n", worst, E[worst], worst_j, (worst_j <= na ? A[worst_j] : "<end of output>")
        else print "output has more lines than expected"
        exit 1
      }
      print noeol > "/dev/stderr"
    }
  ' "$2" 2>"$case_dir/noeol" || return 1
  # The last line end: present unless the case says otherwise.
  local want_eol=1
  [ "$(cat "$case_dir/noeol")" = 1 ] && want_eol=0
  if [ -s "$2" ]; then
    local has_eol
    has_eol=$(tail -c1 "$2" | wc -l)
    if [ "$has_eol" -ne "$want_eol" ]; then
      [ "$want_eol" = 1 ] && echo "the output does not end with a line end" || echo "the output ends with a line end"
      return 1
    fi
  fi
  return 0
}

failed=0
report() {
  echo "FAIL: $1"
  shift
  if [ $# -eq 2 ]; then
    echo "--- expected, +++ actual:"
    diff -u "$1.expanded" "$2" | head -200 | cat -v
  fi
  failed=1
}

if [ "$status" != "$expected_status" ]; then
  [ "$status" = 124 ] && echo "timed out after $time_limit s"
  report "exit status $status, expected $expected_status"
  echo "standard error:"; head -50 "$case_dir/actual.stderr"
fi

while read -r kind rest; do
  case $kind in
    compare)
      if ! matches "$case_dir/expect.$rest" "$case_dir/actual.$rest"; then
        report "standard $rest differs" "$case_dir/expect.$rest" "$case_dir/actual.$rest"
      fi
      ;;
    file)
      read -r number name <<<"$rest"
      if [ ! -f "$run_dir/$name" ]; then
        report "$name was not written"
      elif ! matches "$case_dir/expect.$number" "$run_dir/$name"; then
        report "$name differs" "$case_dir/expect.$number" "$run_dir/$name"
      fi
      ;;
    nofile)
      [ -e "$run_dir/$rest" ] && report "$rest exists and should not"
      ;;
  esac
done <"$case_dir/directives"

if [ "$failed" = 0 ]; then
  echo "PASS: $(basename "$case_file")"
  exit 0
fi
echo "(set KEEP_CASE_DIR=1 to keep the scratch directory)"
exit 1
