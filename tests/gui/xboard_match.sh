#!/usr/bin/env bash
# A short match in the real xboard GUI, headless: Korvalis against fairymax
# in xboard's match mode under Xvfb. Saves the games as PGN and a screenshot
# of the board near the end, then checks both: every game finished with a
# result and no illegal move or time forfeit, and the screenshot shows a
# drawn board (not an empty screen).
#
#   tests/gui/xboard_match.sh [--uci] [KORVALIS] [GAMES] [OUTDIR]
#
# Defaults: ./build/korvalis, 2 games, ./gui-match (./gui-match-uci with
# --uci). With --uci xboard runs Korvalis as a UCI engine (-fUCI, through
# its polyglot adapter), and the PGN must name it by its UCI name. Needs the
# Debian packages xboard, xvfb, imagemagick and fairymax, and polyglot for
# --uci. Run it from the repository root (the engine gets a copy of
# openings.bok). CI does not run it: a match takes a few minutes.
set -u
uci=0
if [ "${1:-}" = "--uci" ]; then
  uci=1
  shift
fi
engine=$(realpath "${1:-./build/korvalis}")
games=${2:-2}
if [ "$uci" = 1 ]; then
  out=$(realpath -m "${3:-./gui-match-uci}")
  protocol_options=(-fUCI)
  # xboard starts the adapter as "polyglot", found on the path.
  PATH=$PATH:/usr/games
  tools="xvfb-run /usr/games/xboard /usr/games/polyglot import identify"
else
  out=$(realpath -m "${3:-./gui-match}")
  protocol_options=()
  tools="xvfb-run /usr/games/xboard import identify"
fi
opponent=${OPPONENT:-/usr/games/fairymax}

for tool in $tools "$opponent"; do
  command -v "$tool" >/dev/null || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$engine" ] || { echo "no engine at $engine" >&2; exit 2; }

rm -rf "$out"
mkdir -p "$out/korvalis" "$out/opponent"
[ -f openings.bok ] && cp openings.bok "$out/korvalis/"
pgn=$out/match.pgn
shot=$out/screenshot.png

# xboard ends by itself after the match; meanwhile a screenshot is taken
# every few seconds, so the last one shows the final moves.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/games/xboard -fcp "$1" -fd "$2" "${@:9}" -scp "$3" -sd "$4" -matchGames "$5" -tc 1 -mps 40 \
    -saveGameFile "$6" -saveSettingsOnExit false -popupExitMessage false \
    -ponderNextMove false -autoCallFlag true > "$8/xboard.out" 2>&1 &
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
' xboard-match "$engine" "$out/korvalis" "$opponent" "$out/opponent" "$games" "$pgn" "$shot" "$out" \
  "${protocol_options[@]}"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The games.
if [ ! -s "$pgn" ]; then
  fail "no PGN saved"
else
  played=$(grep -c '^\[Result ' "$pgn")
  finished=$(grep -cE '^\[Result "(1-0|0-1|1/2-1/2)"\]' "$pgn")
  [ "$played" -eq "$games" ] || fail "$played games in the PGN, expected $games"
  [ "$finished" -eq "$played" ] || fail "$((played - finished)) games without a result"
  if grep -qiE 'illegal|forfeit|lost on time|wins on time|crash|disconnect' "$pgn"; then
    fail "a game ended by a fault:"
    grep -iE 'illegal|forfeit|on time|crash|disconnect' "$pgn"
  fi
  if [ "$uci" = 1 ]; then
    # The UCI identity came through the adapter: every game names it.
    named=$(grep -cE '^\[(White|Black) "Korvalis 0\.50"\]' "$pgn")
    [ "$named" -eq "$played" ] || fail "$named of $played games name \"Korvalis 0.50\""
  fi
  echo "games:"
  grep -E '^\[(White|Black|Result|Termination) ' "$pgn" | paste - - - 2>/dev/null || true
  grep -E '\{[^}]*\} (1-0|0-1|1/2-1/2)$' "$pgn" || true
fi

# The screenshot: a 1280x1024 picture with the board's many colours.
if [ ! -s "$shot" ]; then
  fail "no screenshot"
else
  colours=$(identify -format '%k' "$shot" 2>/dev/null || echo 0)
  size=$(identify -format '%wx%h' "$shot" 2>/dev/null || echo none)
  echo "screenshot: $shot ($size, $colours colours)"
  [ "$colours" -gt 8 ] || fail "the screenshot is blank"
fi

[ "$failed" = 0 ] && echo "PASS: xboard match of $games games"
exit $failed
