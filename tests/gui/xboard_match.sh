#!/usr/bin/env bash
# Matches in the real xboard GUI, headless under Xvfb, and a takeback
# session checked with chess.js:
#  1. GAMES games from the start position against fairymax in xboard's
#     match mode;
#  2. one game from a set-up position in which Korvalis, White, has one
#     legal move, the en-passant capture e5xd6 (xboard sends "setboard" and
#     then, with colors=1, "black ... white ... go"). The opponent is
#     hoichess, which takes the position with "setboard": fairymax is given
#     positions in edit mode, which has no en-passant square, and would
#     call the capture illegal;
#  3. tests/gui/takeback_session.mjs: a game in which the user takes moves
#     back ("remove"; "force" and "undo" with the engine set to play on),
#     every engine move checked with chess.js.
# The games are saved as PGN with a screenshot of the board near the end of
# each match, and checked: every game finished with a result and none was
# ended by an illegal move, a false claim or a time forfeit; the set-up game
# opened with exd6; the screenshots show a drawn board (not an empty
# screen).
#
#   tests/gui/xboard_match.sh [--uci] [KORVALIS] [GAMES] [OUTDIR]
#
# Defaults: ./build/korvalis, 3 games (4 in all with the set-up game),
# ./gui-match (./gui-match-uci with --uci). With --uci xboard runs Korvalis
# as a UCI engine (-fUCI, through its polyglot adapter), the PGN must name
# it by its UCI name, and the takeback session (an xboard-protocol session)
# is left out. Needs the Debian packages xboard, xvfb, imagemagick,
# fairymax and hoichess, polyglot for --uci, and otherwise node and npm
# (Debian packages nodejs and npm): the script installs chess.js 1.4.0 from
# npm's registry into a scratch folder of the temporary directory
# (korvalis-chessjs.XXXXXX, removed at the end), or takes a folder that
# already holds it in node_modules/ from $CHESS_JS_DIR. Run it from the
# repository root (the engine gets a copy of openings.bok). CI does not run
# it: the matches take several minutes.
set -u
uci=0
if [ "${1:-}" = "--uci" ]; then
  uci=1
  shift
fi
engine=$(realpath "${1:-./build/korvalis}")
games=${2:-3}
opponent=${OPPONENT:-/usr/games/fairymax}
setup_opponent=${SETUP_OPPONENT:-/usr/games/hoichess -x}
chess_js_dir=${CHESS_JS_DIR:-}
here=$(dirname "$(realpath "$0")")
setup_fen="1r5k/8/4p3/3pP3/2b5/8/8/K7 w - d6 0 2"
if [ "$uci" = 1 ]; then
  out=$(realpath -m "${3:-./gui-match-uci}")
  protocol_options=(-fUCI)
  # xboard starts the adapter as "polyglot", found on the path.
  PATH=$PATH:/usr/games
  tools="xvfb-run /usr/games/xboard /usr/games/polyglot import identify"
else
  out=$(realpath -m "${3:-./gui-match}")
  protocol_options=()
  tools="xvfb-run /usr/games/xboard import identify node"
  [ -n "$chess_js_dir" ] || tools="$tools npm"
fi

for tool in $tools "$opponent" "${setup_opponent%% *}"; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$engine" ] || { echo "no engine at $engine" >&2; exit 2; }
# chess.js, the referee of the takeback session.
if [ "$uci" = 0 ] && [ -z "$chess_js_dir" ]; then
  chess_js_dir=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-chessjs.XXXXXX") || exit 2
  trap 'rm -rf "$chess_js_dir"' EXIT
  npm install --prefix "$chess_js_dir" --no-audit --no-fund --loglevel=error chess.js@1.4.0 > /dev/null ||
    { echo "npm could not install chess.js into $chess_js_dir" >&2; exit 2; }
fi
if [ "$uci" = 0 ] && [ ! -f "$chess_js_dir/node_modules/chess.js/dist/esm/chess.js" ]; then
  echo "no chess.js in $chess_js_dir/node_modules (CHESS_JS_DIR)" >&2
  exit 2
fi

rm -rf "$out"
mkdir -p "$out"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# play_match NAME OPPONENT GAMES [XBOARD OPTIONS...]: one xboard match in
# $out/NAME, its games in NAME/match.pgn. xboard ends by itself after the
# match; meanwhile a screenshot is taken every few seconds, so the last one
# shows the final moves.
play_match() {
  local name=$1 rival=$2 count=$3
  shift 3
  local dir=$out/$name
  mkdir -p "$dir/korvalis" "$dir/opponent"
  [ -f openings.bok ] && cp openings.bok "$dir/korvalis/"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    /usr/games/xboard -fcp "$1" -fd "$2" -scp "$3" -sd "$4" -matchGames "$5" -tc 1 -mps 40 \
      -saveGameFile "$6" -saveSettingsOnExit false -popupExitMessage false \
      -ponderNextMove false -autoCallFlag true "${@:9}" > "$8/xboard.out" 2>&1 &
    gui=$!
    while kill -0 $gui 2>/dev/null; do
      sleep 3
      # (import picks the format from the name, so the partial file ends in
      # .png too). A blank screen, once the window has closed, is not kept.
      if import -window root "$8/partial.png" 2>/dev/null &&
         [ "$(identify -format %k "$8/partial.png" 2>/dev/null || echo 0)" -gt 8 ]; then
        mv "$8/partial.png" "$7"
      fi
    done
    wait $gui
  ' xboard-match "$engine" "$dir/korvalis" "$rival" "$dir/opponent" "$count" "$dir/match.pgn" \
    "$dir/screenshot.png" "$dir" "${protocol_options[@]}" "$@"
  check_match "$name" "$count"
}

# check_match NAME GAMES: the PGN and the screenshot of one match.
check_match() {
  local name=$1 count=$2
  local pgn=$out/$name/match.pgn shot=$out/$name/screenshot.png
  echo "$name:"
  if [ ! -s "$pgn" ]; then
    fail "$name: no PGN saved"
  else
    local played finished
    played=$(grep -c '^\[Result ' "$pgn")
    finished=$(grep -cE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$pgn")
    [ "$played" -eq "$count" ] || fail "$name: $played games in the PGN, expected $count"
    [ "$finished" -eq "$played" ] || fail "$name: $((played - finished)) games without a result"
    if grep -qiE 'illegal|false|forfeit|lost on time|wins on time|crash|disconnect' "$pgn"; then
      fail "$name: a game ended by a fault:"
      grep -iE 'illegal|false|forfeit|on time|crash|disconnect' "$pgn"
    fi
    if [ "$uci" = 1 ]; then
      # The UCI identity came through the adapter: every game names it.
      local named
      named=$(grep -cE '^\[(White|Black) "Korvalis 0\.50"\]' "$pgn")
      [ "$named" -eq "$played" ] || fail "$name: $named of $played games name \"Korvalis 0.50\""
    fi
    grep -E '^\[(White|Black|Result|Termination) ' "$pgn" | paste - - - 2>/dev/null || true
    grep -E '\{[^}]*\} (1-0|0-1|1/2-1/2)$' "$pgn" || true
  fi
  if [ ! -s "$shot" ]; then
    fail "$name: no screenshot"
  else
    local colours size
    colours=$(identify -format '%k' "$shot" 2>/dev/null || echo 0)
    size=$(identify -format '%wx%h' "$shot" 2>/dev/null || echo none)
    echo "screenshot: $shot ($size, $colours colours)"
    [ "$colours" -gt 8 ] || fail "$name: the screenshot is blank"
  fi
}

# 1. From the start position.
play_match start "$opponent" "$games"

# 2. From the set-up position; Korvalis, the first engine, is White in the
# match's first game.
echo "$setup_fen" > "$out/setup.fen"
play_match setup "$setup_opponent" 1 -loadPositionFile "$out/setup.fen" -loadPositionIndex 1
if [ -s "$out/setup/match.pgn" ]; then
  grep -q '^\[White "Korvalis' "$out/setup/match.pgn" || fail "setup: Korvalis did not play White"
  grep -q '^\[FEN "1r5k/8/4p3/3pP3/2b5/8/8/K7 w - d6 ' "$out/setup/match.pgn" ||
    fail "setup: the game did not start from the set-up position"
  grep -qE '^1\. exd6 ' "$out/setup/match.pgn" || fail "setup: the first move was not exd6"
fi

# 3. Takebacks in the middle of a game (xboard's protocol only).
if [ "$uci" = 0 ]; then
  echo "takeback session:"
  node "$here/takeback_session.mjs" "$engine" "$chess_js_dir" > "$out/takeback.txt" 2>&1 ||
    fail "takeback session (see $out/takeback.txt)"
  tail -n 2 "$out/takeback.txt"
fi

[ "$failed" = 0 ] && echo "PASS: xboard matches of $((games + 1)) games$([ "$uci" = 0 ] && echo " and the takeback session")"
exit $failed
