#!/usr/bin/env bash
# Replays a session that xboard held with the engine, from xboard's debug
# log, as a live conversation: every line xboard sent goes to the engine in
# its order, and wherever xboard waited for the engine (its "move" and each
# "pong") the replay waits too, so the engine reads its input as it did in
# the GUI, never ahead of its own moves.
#
#   replay_session.sh KORVALIS SESSION_LOG SOURCE_DIR
#
# SESSION_LOG holds the first engine's lines of xboard's debug log
# ("TIME >first : LINE" sent, "TIME <first : LINE" received; see
# tests/data/README.md). The engine runs in a scratch directory with a copy
# of the opening book.
#
# The engine need not choose the moves it chose in the recorded game (its
# search may have changed since, and it breaks ties at random). When its
# move differs, the replay puts the recorded move in its place with the
# protocol's own takeback, as a GUI's user would: "force", "undo", the
# recorded move, and "go" when the engine is next to move. Whatever the
# engine printed after the move it had to take back is dropped.
#
# Checked: the engine's protocol replies (feature line, pongs, errors,
# illegal-move reports, results, draw offers) are those of the recorded
# session, in the same order; a reply xboard did not stay to read (after its
# last recorded one) may only be a result or a pong; every wait ends within
# the time limit; the engine ends with status 0 after "quit".
set -u

if [ $# -ne 3 ]; then
  echo "usage: $0 KORVALIS SESSION_LOG SOURCE_DIR" >&2
  exit 2
fi
engine=$(realpath "$1")
session=$(realpath "$2")
source_dir=$(realpath "$3")
wait_limit=${REPLAY_WAIT_SECONDS:-120}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-replay.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
[ -f "$source_dir/openings.bok" ] && cp "$source_dir/openings.bok" "$scratch/"

coproc ENGINE { cd "$scratch" && exec "$engine" 2>"$scratch/stderr"; }
to_engine=${ENGINE[1]}
from_engine=${ENGINE[0]}
engine_pid=$ENGINE_PID

fail() {
  echo "FAIL: $*"
  kill "$engine_pid" 2>/dev/null
  exit 1
}

send() { printf '%s\n' "$1" >&"$to_engine" || fail "the engine stopped reading before: $1"; }

# The replies that count, kept in order.
replies=()
is_reply() {
  case $1 in
    feature\ * | pong\ * | Error* | Illegal* | tellusererror* | "offer draw" | resign | \
      "1-0 {"* | "0-1 {"* | "1/2-1/2 {"*) return 0 ;;
  esac
  return 1
}

# Reads the engine's lines up to the first that matches the pattern (an
# extended regular expression), keeping the replies met on the way; the
# matching line is left in $found.
found=""
read_until() {
  local line
  while IFS= read -r -t "$wait_limit" -u "$from_engine" line; do
    line=${line%$'\r'}
    if [[ $line =~ $1 ]]; then
      found=$line
      return 0
    fi
    is_reply "$line" && replies+=("$line")
  done
  fail "no line matching '$1' within ${wait_limit} s"
}

expected=()
moves=0
replaced=0
owe_go=0
own_ping=9000
while IFS= read -r entry; do
  [[ $entry =~ ^[0-9]+\ ([<>])first\ :\ (.*)$ ]] || continue
  direction=${BASH_REMATCH[1]}
  text=${BASH_REMATCH[2]}
  if [ "$direction" = ">" ]; then
    # These set the engine's playing state themselves.
    case $text in new | force | go | result*) owe_go=0 ;; esac
    send "$text"
  elif [[ $text == "move "* ]]; then
    recorded=${text#move }
    if [ "$owe_go" = 1 ]; then
      send "go"
      owe_go=0
    fi
    read_until '^move '
    moves=$((moves + 1))
    played=${found#move }
    if [ "$played" != "$recorded" ]; then
      replaced=$((replaced + 1))
      # Drop what came after the move to be taken back.
      send "force"
      own_ping=$((own_ping + 1))
      send "ping $own_ping"
      kept=${#replies[@]}
      read_until "^pong $own_ping\$"
      replies=("${replies[@]:0:kept}")
      send "undo"
      send "$recorded"
      owe_go=1
    fi
  else
    is_reply "$text" && expected+=("$text")
    if [[ $text == "pong "* ]]; then read_until "^${text}\$"; replies+=("$found"); fi
  fi
done < "$session"

# After "quit": the rest of the output up to its end, then the engine's
# exit status.
while true; do
  IFS= read -r -t "$wait_limit" -u "$from_engine" line
  result=$?
  [ "$result" -gt 128 ] && fail "the engine did not end within ${wait_limit} s of \"quit\""
  [ "$result" = 0 ] || break
  line=${line%$'\r'}
  is_reply "$line" && replies+=("$line")
done
wait "$engine_pid"
status=$?

mismatch=0
for i in "${!expected[@]}"; do
  if [ "${replies[i]:-<none>}" != "${expected[i]}" ]; then
    echo "reply $((i + 1)): expected '${expected[i]}', got '${replies[i]:-<none>}'"
    mismatch=1
    break
  fi
done
for ((i = ${#expected[@]}; i < ${#replies[@]}; i++)); do
  case ${replies[i]} in
    pong\ * | "1-0 {"* | "0-1 {"* | "1/2-1/2 {"*) ;;
    *) echo "reply $((i + 1)) after the recorded ones: '${replies[i]}'"; mismatch=1 ;;
  esac
done
echo "replayed $moves engine moves ($replaced replaced by the recorded move), ${#expected[@]} recorded replies, ${#replies[@]} replies"
[ "$mismatch" = 0 ] || fail "the replies differ from the recorded session"
[ "$status" = 0 ] || { cat "$scratch/stderr"; fail "the engine ended with status $status"; }
echo "PASS"
