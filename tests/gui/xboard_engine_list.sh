#!/usr/bin/env bash
# Does xboard offer Korvalis from the engine-list file that the install
# puts in place, to a user who has used xboard before? Runs xboard under
# Xvfb with a settings file of its own for a one-game match of fairymax
# against itself, which saves the settings; then installs Korvalis into a
# temporary prefix (or, given a .deb, installs the package with dpkg into a
# scratch root of its own, its postinst included), shows the installed
# share/games to xboard as /usr/local/share/games (a bind mount in a private
# mount namespace, so the machine's own folders stay as they are), and runs
# the match again: xboard adds the engines of .eng files newer than its
# settings file to its engine list and saves the list on exit. The check
# passes when the saved list holds Korvalis. With xdotool, it also opens
# Engine > Load New 1st Engine, saves a screenshot of the list, loads
# Korvalis from it and checks that xboard's title names the engine (what its
# protocol feature "myname" says).
#
#   tests/gui/xboard_engine_list.sh [BUILD_DIR] [OUTDIR] [PACKAGE.deb]
#
# Defaults: ./build, ./gui-engine-list, no package. Needs root (for the
# mount namespace), unshare, and the Debian packages xboard, xvfb,
# imagemagick and fairymax (and dpkg for a package); xdotool for the
# dialog. The clicks assume xboard's default layout at -size 49. CI does
# not run it.
set -u
build=$(realpath "${1:-./build}")
out=$(realpath -m "${2:-./gui-engine-list}")
deb=${3:+$(realpath "$3")}
for tool in unshare xvfb-run /usr/games/xboard /usr/games/fairymax import; do
  command -v "$tool" > /dev/null || [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done
[ "$(id -u)" = 0 ] || { echo "needs root for the mount namespace" >&2; exit 2; }
rm -rf "$out"
mkdir -p "$out/home"

unshare -m --propagation private bash -s "$out" "$build" "$deb" <<'INNER'
out=$1 build=$2 deb=$3
# An empty /usr/local/share, seen only inside this namespace.
mount -t tmpfs tmpfs /usr/local/share && mkdir -p /usr/local/share/games || exit 2
cd "$out/home" || exit 2
export PATH=/usr/games:$PATH
settings="-settingsFile $out/home/xboardrc -saveSettingsFile $out/home/xboardrc -saveSettingsOnExit true"
# The match: xboard exits by itself and saves its settings.
match() {  # LOG
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/games/xboard $settings -fcp fairymax -scp fairymax \
    -mg 1 -tc 0:06 -mps 40 -popupExitMessage false > "$1" 2>&1
}
match "$out/match-before.out"
[ -f "$out/home/xboardrc" ] || { echo "xboard saved no settings" >&2; exit 2; }
cp -p "$out/home/xboardrc" "$out/xboardrc-before"
sleep 1
# The install, after the settings were saved; its games folder is shown
# as /usr/local/share/games.
if [ -n "$deb" ]; then
  root=$out/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" && : > "$root/var/lib/dpkg/status"
  dpkg --root="$root" --log="$root/var/lib/dpkg/dpkg.log" --force-depends --force-script-chrootless -i "$deb" > "$out/install.out" 2>&1 || exit 2
  games=$root/usr/share/games programs=$root/usr/games
else
  cmake --install "$build" --prefix "$out/prefix" > "$out/install.out" || exit 2
  games=$out/prefix/share/games programs=$out/prefix/bin
fi
mount --bind "$games" /usr/local/share/games || exit 2
export PATH=$programs:$PATH
match "$out/match.out"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  out=$1; settings=$2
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
[ -f "$out/xboardrc-before" ] || { echo "FAIL: no settings saved before the install"; exit 1; }
sed -n '/^-firstChessProgramNames {/,/^}/p' "$out/xboardrc-before" | grep -qx 'korvalis' &&
  { echo "FAIL: Korvalis was in xboard's engine list before the install"; failed=1; }
echo "engine list saved by xboard:"
sed -n '/^-firstChessProgramNames {/,/^}/p' "$out/home/xboardrc" | sed 's/^/  /'
sed -n '/^-firstChessProgramNames {/,/^}/p' "$out/home/xboardrc" | grep -qx 'korvalis' ||
  { echo "FAIL: Korvalis is not in xboard's engine list"; failed=1; }
if [ -f "$out/titles.txt" ]; then
  echo "screenshot of the list: $out/engine-list.png"
  grep -qx 'xboard: Korvalis' "$out/titles.txt" ||
    { echo "FAIL: loading korvalis from the list gave the titles: $(tr '\n' ' ' < "$out/titles.txt")"; failed=1; }
fi
[ $failed = 0 ] && echo "PASS: xboard lists Korvalis from the installed korvalis.eng, added after its settings were saved"
exit $failed
