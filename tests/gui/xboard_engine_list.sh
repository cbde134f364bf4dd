#!/usr/bin/env bash
# Does xboard offer Korvalis from the engine-list file that the install
# puts in place? Installs into a temporary prefix, shows that prefix's
# share/games to xboard as /usr/local/share/games (a bind mount in a private
# mount namespace, so the machine's own folders stay as they are), and runs
# xboard under Xvfb with a settings file of its own: xboard adds the engines
# of new .eng files to its engine list and saves the list on exit (after a
# one-game match of fairymax against itself). The check passes when the
# saved list holds Korvalis. With xdotool, it also opens Engine > Load New
# 1st Engine, saves a screenshot of the list, loads Korvalis from it and
# checks that xboard's title names the engine (what its protocol feature
# "myname" says).
#
#   tests/gui/xboard_engine_list.sh [BUILD_DIR] [OUTDIR]
#
# Defaults: ./build, ./gui-engine-list. Needs root (for the mount
# namespace), unshare, and the Debian packages xboard, xvfb, imagemagick
# and fairymax; xdotool for the dialog. The clicks assume xboard's default
# layout at -size 49. CI does not run it.
set -u
build=$(realpath "${1:-./build}")
out=$(realpath -m "${2:-./gui-engine-list}")
for tool in unshare xvfb-run /usr/games/xboard /usr/games/fairymax import; do
  command -v "$tool" > /dev/null || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root for the mount namespace" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/home"
cmake --install "$build" --prefix "$out/prefix" > "$out/install.out" || exit 2

unshare -m --propagation private bash -s "$out" <<'INNER'
out=$1
# An empty /usr/local/share with the prefix's games folder in it, seen
# only inside this namespace.
mount -t tmpfs tmpfs /usr/local/share && mkdir -p /usr/local/share/games &&
  mount --bind "$out/prefix/share/games" /usr/local/share/games || exit 2
export PATH=$out/prefix/bin:/usr/games:$PATH
cd "$out/home" || exit 2
settings="-settingsFile $out/home/xboardrc -saveSettingsFile $out/home/xboardrc -saveSettingsOnExit true"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  out=$1; settings=$2
  # The match: xboard exits by itself and saves its settings.
  /usr/games/xboard $settings -fcp fairymax -scp fairymax -mg 1 -tc 0:06 -mps 40 \
    -popupExitMessage false > "$out/match.out" 2>&1
  command -v xdotool > /dev/null || exit 0
  # Korvalis'"'"'s row in the dialog: the list as saved, below an empty row.
  row=$(sed -n "/^-firstChessProgramNames {/,/^}/p" "$out/home/xboardrc" |
        sed "1s/^-firstChessProgramNames {//" | grep -nx korvalis | cut -d: -f1)
  [ -n "$row" ] || exit 0
  /usr/games/xboard $settings -saveSettingsOnExit false > "$out/dialog.out" 2>&1 &
  gui=$!
  sleep 4
  xdotool mousemove 273 14 click 1      # the Engine menu
  sleep 1
  xdotool mousemove 345 67 click 1      # Load New 1st Engine...
  sleep 1.5
  import -window root "$out/engine-list.png"
  xdotool mousemove 37 $((35 + 25 * row)) click 1   # Korvalis in the list
  sleep 0.5
  xdotool mousemove 514 343 click 1     # OK
  sleep 3
  xdotool search --name "" getwindowname %@ 2> /dev/null | sort -u > "$out/titles.txt"
  import -window root "$out/loaded.png"
  kill $gui
  wait $gui
' engine-list "$out" "$settings" 2> /dev/null
INNER

failed=0
echo "engine list saved by xboard:"
sed -n '/^-firstChessProgramNames {/,/^}/p' "$out/home/xboardrc" | sed 's/^/  /'
sed -n '/^-firstChessProgramNames {/,/^}/p' "$out/home/xboardrc" | grep -qx 'korvalis' ||
  { echo "FAIL: Korvalis is not in xboard's engine list"; failed=1; }
if [ -f "$out/titles.txt" ]; then
  echo "screenshot of the list: $out/engine-list.png"
  grep -qx 'xboard: Korvalis' "$out/titles.txt" ||
    { echo "FAIL: loading korvalis from the list gave the titles: $(tr '\n' ' ' < "$out/titles.txt")"; failed=1; }
fi
[ $failed = 0 ] && echo "PASS: xboard lists Korvalis from $out/prefix/share/games/plugins/xboard/korvalis.eng"
exit $failed
