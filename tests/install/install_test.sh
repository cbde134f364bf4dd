#!/usr/bin/env bash
# Checks of the installed program, run by ctest after the build:
#
#   install_test.sh prefix  BUILD_DIR SOURCE_DIR   cmake --install into a
#       temporary prefix: every file in its place, the engine plays a book
#       move from an empty working directory, the working directory's book
#       wins, and without either book the engine says so and searches.
#   install_test.sh manpage BUILD_DIR SOURCE_DIR   the manual page renders
#       with man -l without a warning (skipped without man and groff).
#   install_test.sh package BUILD_DIR SOURCE_DIR   cpack -G DEB: the package
#       holds the same files, depends only on libc and libstdc++, and the
#       engine unpacked from it plays a book move (skipped without cpack or
#       dpkg-deb).
#
# Exit status 0 passed, 1 failed, 77 skipped.
set -u
mode=${1:-}
build=$(realpath "${2:-}")
source=$(realpath "${3:-}")
[ -d "$build" ] && [ -d "$source" ] || { echo "usage: $0 prefix|manpage|package BUILD_DIR SOURCE_DIR" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/korvalis-install.XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
skip() { echo "SKIP: $*"; exit 77; }

# The files an installation holds, relative to the prefix, and where they
# come from in the source tree ("-" for the programs).
installed_files() {
  cat <<EOF
bin/korvalis -
bin/korvalis-tool -
share/korvalis/openings.bok openings.bok
share/man/man6/korvalis.6 doc/korvalis.6
share/games/plugins/xboard/korvalis.eng data/xboard/korvalis.eng
EOF
}

check_files() {  # ROOT
  while read -r file origin; do
    if [ "$origin" = - ]; then
      [ -x "$1/$file" ] || fail "$file is not installed as a program"
    elif ! cmp -s "$1/$file" "$source/$origin"; then
      fail "$file is missing or differs from $origin"
    fi
  done < <(installed_files)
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

case $mode in
  prefix)
    prefix=$tmp/prefix
    cmake --install "$build" --prefix "$prefix" > "$tmp/install.out" 2>&1 ||
      { cat "$tmp/install.out"; fail "cmake --install failed"; exit 1; }
    check_files "$prefix"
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
    ;;

  manpage)
    command -v man > /dev/null || skip "man is not installed"
    command -v groff > /dev/null || skip "groff is not installed"
    page=$source/doc/korvalis.6
    MANWIDTH=80 man --warnings -l "$page" > "$tmp/page" 2> "$tmp/warnings"
    status=$?
    [ $status -eq 0 ] || fail "man -l exited with $status"
    if [ -s "$tmp/warnings" ]; then
      fail "warnings from man -l:"
      cat "$tmp/warnings"
    fi
    for heading in NAME SYNOPSIS DESCRIPTION "CONSOLE COMMANDS" XBOARD UCI "TEST SUITES" "TOOL COMMANDS" FILES; do
      grep -q "^$heading" "$tmp/page" || fail "the page has no section $heading"
    done
    ;;

  package)
    command -v cpack > /dev/null || skip "cpack is not installed"
    command -v dpkg-deb > /dev/null || skip "dpkg-deb is not installed"
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/package" > "$tmp/cpack.out" 2>&1 ||
      { cat "$tmp/cpack.out"; fail "cpack failed"; exit 1; }
    debs=("$tmp"/package/korvalis_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "no single korvalis_*.deb made"; exit 1; }
    deb=${debs[0]}
    [ "$(dpkg-deb -f "$deb" Package)" = korvalis ] || fail "the package is not named korvalis"
    depends=$(dpkg-deb -f "$deb" Depends)
    others=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -vxE 'libc6|libstdc\+\+6')
    [ -z "$others" ] || fail "the package depends on more than libc and libstdc++: $depends"
    dpkg-deb -x "$deb" "$tmp/root"
    check_files "$tmp/root/usr"
    mkdir "$tmp/empty"
    check_book_move "$tmp/root/usr/bin/korvalis" "$tmp/empty" "$tmp/root/usr/share/korvalis/openings.bok"
    ;;

  *)
    echo "usage: $0 prefix|manpage|package BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac

[ $failed -eq 0 ] && echo "PASS: $mode"
exit $failed
