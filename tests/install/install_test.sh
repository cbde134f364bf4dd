#!/usr/bin/env bash
# Checks of the installed program, run by ctest after the build:
#
#   install_test.sh prefix  BUILD_DIR SOURCE_DIR   cmake --install into a
#       temporary prefix: every file in its place (the programs in bin/),
#       the xboard entry newer than a settings file saved before the
#       install and than one saved after the source's entry was changed,
#       the engine plays a book move from an empty working directory, the
#       working directory's book wins, and without either book the engine
#       says so and searches. Installed under a prefix .../usr the programs
#       go to games/ and still find the book.
#   install_test.sh manpage BUILD_DIR SOURCE_DIR   both manual pages, as
#       installed (gzipped), render with man --warnings -l without a warning
#       and have their sections (skipped without man and groff).
#   install_test.sh package BUILD_DIR SOURCE_DIR   cpack -G DEB: the package
#       depends only on libc and libstdc++; installed by dpkg into a scratch
#       root (dpkg --root, its postinst run there too) it holds the same
#       files with the programs in /usr/games, its xboard entry is newer
#       than a settings file saved after the package was built, the engine
#       plays a book move, and purging it leaves no file (skipped without
#       cpack or dpkg-deb; without dpkg the package is unpacked and its
#       postinst run by hand).
#   install_test.sh lintian BUILD_DIR SOURCE_DIR   lintian finds no error
#       and no warning in the package (skipped without cpack, dpkg-deb or
#       lintian).
#
# Exit status 0 passed, 1 failed, 77 skipped.
set -u
mode=${1:-}
build=$(realpath "${2:-}")
source=$(realpath "${3:-}")
usage="usage: $0 prefix|manpage|package|lintian BUILD_DIR SOURCE_DIR"
[ -d "$build" ] && [ -d "$source" ] || { echo "$usage" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-install.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "SKIP: $*"; exit 77; }

eng=share/games/plugins/xboard/korvalis.eng

# The files an installation holds, relative to the prefix, and where they
# come from in the source tree: "-" for the programs, "gz" after a file
# installed gzipped, "changelog" for the changelog made from a template.
installed_files() {  # PROGRAM_DIR
  cat <<EOF
$1/korvalis -
$1/korvalis-tool -
share/korvalis/openings.bok openings.bok
share/man/man6/korvalis.6.gz doc/korvalis.6 gz
share/man/man6/korvalis-tool.6.gz doc/korvalis-tool.6 gz
share/doc/korvalis/copyright data/debian/copyright
share/doc/korvalis/changelog.gz changelog
$eng data/xboard/korvalis.eng
EOF
}

# Every file in its place under ROOT, and no other file.
check_files() {  # ROOT PROGRAM_DIR
  local file origin how count
  while read -r file origin how; do
    if [ "$origin" = - ]; then
      [ -x "$1/$file" ] || fail "$file is not installed as a program"
    elif [ "$origin" = changelog ]; then
      zcat "$1/$file" 2> /dev/null | head -1 | grep -q '^korvalis (0\.50) ' ||
        fail "$file is no gzipped changelog of version 0.50"
    elif [ "$how" = gz ]; then
      zcat "$1/$file" 2> /dev/null | cmp -s - "$source/$origin" ||
        fail "$file is missing or is not $origin gzipped"
    elif ! cmp -s "$1/$file" "$source/$origin"; then
      fail "$file is missing or differs from $origin"
    fi
  done < <(installed_files "$2")
  count=$(find "$1" ! -type d | wc -l)
  [ "$count" -eq "$(installed_files "$2" | wc -l)" ] ||
    fail "$count files under $1: $(find "$1" ! -type d | tr '\n' ' ')"
}

# A settings file of xboard's, saved at the given time (seconds since the
# epoch). xboard adds the engine of an .eng file only when the .eng file is
# newer than the settings file.
settings_file() {  # FILE SECONDS
  echo '-saveSettingsOnExit true' > "$1"
  touch -d "@$2" "$1"
}

check_entry_newer() {  # ENTRY SETTINGS...
  local entry=$1 settings
  shift
  for settings in "$@"; do
    [ "$entry" -nt "$settings" ] ||
      fail "the xboard entry, of $(date -r "$entry" +%T.%N), is not newer than $(basename "$settings"), of $(date -r "$settings" +%T)"
  done
}

# Runs the engine in the directory DIR as xboard would and asks it for the
# first move of a game; its output is left in DIR/out and DIR/err. No
# "quit": on a pipe it would arrive while the engine thinks and stop it
# without a move; the end of input ends the program after the move.
first_move() {  # ENGINE DIR
  (cd "$2" && printf 'xboard\nnew\nsd 2\ngo\n' | timeout 60 "$1" > out 2> err)
  sed -n 's/^move \(....\)$/\1/p' "$2/out"
}

# The engine's move came from the book BOOK: no search was printed, no book
# was missed, and the move begins one of the book's lines.
check_book_move() {  # ENGINE DIR BOOK
  local played
  played=$(first_move "$1" "$2")
  [ -n "$played" ] || { fail "no move from $1 in $2"; return; }
  grep -q 'time_per_move' "$2/out" && fail "the engine searched instead of playing from the book"
  grep -q 'Could not open book file.' "$2/err" "$2/log.info" && fail "the engine found no book in $2"
  cut -c1-4 "$3" | grep -qx "$played" || fail "$played is no first move of $3"
}

# Builds the Debian package with cpack in the scratch directory; prints its
# file name.
make_package() {
  local debs
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/package" > "$tmp/cpack.out" 2>&1 ||
    { cat "$tmp/cpack.out"; echo "FAIL: cpack failed"; return 1; }
  debs=("$tmp"/package/korvalis_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single korvalis_*.deb made"; return 1; }
  echo "${debs[0]}"
}

case $mode in
  prefix)
    prefix=$tmp/prefix
    # An xboard session a minute before the install, and one just after the
    # source's entry was changed (as after "xboard -fcp ./build/korvalis").
    settings_file "$tmp/settings-before-install" $(($(date +%s) - 60))
    settings_file "$tmp/settings-after-source" $(($(date -r "$source/data/xboard/korvalis.eng" +%s) + 1))
    cmake --install "$build" --prefix "$prefix" > "$tmp/install.out" 2>&1 ||
      { cat "$tmp/install.out"; fail "cmake --install failed"; exit 1; }
    check_files "$prefix" bin
    check_entry_newer "$prefix/$eng" "$tmp/settings-before-install" "$tmp/settings-after-source"
    engine=$prefix/bin/korvalis
    book=$prefix/share/korvalis/openings.bok

    # An empty working directory: the installed book.
    mkdir "$tmp/empty"
    check_book_move "$engine" "$tmp/empty" "$book"

    # The working directory's book wins: it opens with a move the installed
    # book never plays.
    mkdir "$tmp/own"
    own=""
    for m in h2h3 c2c3 a2a3 b2b3 d2d3 e2e3 f2f3 g2g3 h2h4 a2a4; do
      cut -c1-4 "$book" | grep -qx "$m" || { own=$m; break; }
    done
    if [ -n "$own" ]; then
      printf '%se7e5\n' "$own" > "$tmp/own/openings.bok"
      [ "$(first_move "$engine" "$tmp/own")" = "$own" ] || fail "the working directory's book did not win"
    fi

    # Neither book: the message, and a search.
    mv "$book" "$book.away"
    mkdir "$tmp/none"
    played=$(first_move "$engine" "$tmp/none")
    [ -n "$played" ] || fail "no move without a book"
    grep -q 'Could not open book file.$' "$tmp/none/err" || fail "no message on standard error without a book"
    grep -qx 'Could not open book file.' "$tmp/none/log.info" || fail "no message in log.info without a book"
    grep -q 'time_per_move' "$tmp/none/out" || fail "no search without a book"
    mv "$book.away" "$book"

    # The distribution's prefix: the programs in games/, the book still
    # found beside them.
    cmake --install "$build" --prefix "$tmp/root/usr" > "$tmp/install.out" 2>&1 ||
      { cat "$tmp/install.out"; fail "cmake --install under .../usr failed"; exit 1; }
    check_files "$tmp/root/usr" games
    mkdir "$tmp/empty-games"
    check_book_move "$tmp/root/usr/games/korvalis" "$tmp/empty-games" "$tmp/root/usr/share/korvalis/openings.bok"
    ;;

  manpage)
    command -v man > /dev/null || skip "man is not installed"
    command -v groff > /dev/null || skip "groff is not installed"
    while read -r name headings; do
      page=$build/doc/$name.6.gz
      [ -f "$page" ] || { fail "$page was not built"; continue; }
      MANWIDTH=80 man --warnings -l "$page" > "$tmp/page" 2> "$tmp/warnings"
      status=$?
      [ $status -eq 0 ] || fail "man -l $name.6.gz exited with $status"
      if [ -s "$tmp/warnings" ]; then
        fail "warnings from man -l $name.6.gz:"
        cat "$tmp/warnings"
      fi
      eval "headings=($headings)"
      for heading in "${headings[@]}"; do
        grep -q "^$heading" "$tmp/page" || fail "$name.6 has no section $heading"
      done
    done <<'EOF'
korvalis NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" "CONSOLE COMMANDS" XBOARD UCI "TEST SUITES" FILES AUTHOR COPYRIGHT
korvalis-tool NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" AUTHOR COPYRIGHT
EOF
    ;;

  package)
    command -v cpack > /dev/null || skip "cpack is not installed"
    command -v dpkg-deb > /dev/null || skip "dpkg-deb is not installed"
    deb=$(make_package) || { echo "$deb"; exit 1; }
    [ "$(dpkg-deb -f "$deb" Package)" = korvalis ] || fail "the package is not named korvalis"
    depends=$(dpkg-deb -f "$deb" Depends)
    others=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -vxE 'libc6|libstdc\+\+6')
    [ -z "$others" ] || fail "the package depends on more than libc and libstdc++: $depends"

    # xboard sessions saved after the package was built (the time its entry
    # carries) and after the source's entry was changed, both before the
    # install.
    dpkg-deb -x "$deb" "$tmp/unpacked"
    built=$(date -r "$tmp/unpacked/usr/$eng" +%s)
    settings_file "$tmp/settings-after-build" $((built + 1))
    settings_file "$tmp/settings-after-source" $(($(date -r "$source/data/xboard/korvalis.eng" +%s) + 1))
    while [ "$(date +%s)" -le $((built + 1)) ]; do sleep 0.2; done

    # Installed into a scratch root with a package database of its own.
    root=$tmp/root
    # Its own log too: dpkg would append to the machine's /var/log/dpkg.log.
    dpkg=(dpkg --root="$root" --log="$root/var/lib/dpkg/dpkg.log" --force-not-root --force-depends --force-script-chrootless)
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : > "$root/var/lib/dpkg/status"
    if command -v dpkg > /dev/null; then
      "${dpkg[@]}" -i "$deb" > "$tmp/dpkg.out" 2>&1 || { cat "$tmp/dpkg.out"; fail "dpkg -i failed"; exit 1; }
    else
      dpkg-deb -x "$deb" "$root" && dpkg-deb -e "$deb" "$tmp/control" &&
        DPKG_ROOT=$root sh "$tmp/control/postinst" configure || { fail "the postinst failed"; exit 1; }
    fi
    check_files "$root/usr" games
    check_entry_newer "$root/usr/$eng" "$tmp/settings-after-build" "$tmp/settings-after-source"
    mkdir "$tmp/empty"
    check_book_move "$root/usr/games/korvalis" "$tmp/empty" "$root/usr/share/korvalis/openings.bok"

    # Purged again: nothing of it is left.
    if command -v dpkg > /dev/null; then
      "${dpkg[@]}" --purge korvalis > "$tmp/dpkg.out" 2>&1 || { cat "$tmp/dpkg.out"; fail "dpkg --purge failed"; }
      left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o -path "$root/var/lib" -o -path "$root/var" -o -path "$root" -o -print)
      [ -z "$left" ] || fail "left after dpkg --purge: $(echo $left)"
    fi
    ;;

  lintian)
    command -v cpack > /dev/null || skip "cpack is not installed"
    command -v dpkg-deb > /dev/null || skip "dpkg-deb is not installed"
    command -v lintian > /dev/null || skip "lintian is not installed"
    deb=$(make_package) || { echo "$deb"; exit 1; }
    lintian --display-info --pedantic "$deb" > "$tmp/lintian.out" 2>&1
    sed 's/^/  /' "$tmp/lintian.out"
    grep -qE '^[EW]: ' "$tmp/lintian.out" && fail "lintian reports errors or warnings"
    ;;

  *)
    echo "$usage" >&2
    exit 2
    ;;
esac

[ $failed -eq 0 ] && echo "PASS: $mode"
exit $failed
