#!/usr/bin/env bash
# The Windows build, made with Debian's mingw-w64 and run under wine.
#
#   windows_test.sh build SOURCE_DIR WORK_DIR   cross-builds korvalis.exe and
#                                               korvalis-tool.exe into WORK_DIR
#                                               and the zip, and writes the
#                                               wrappers that run them
#   windows_test.sh bench WORK_DIR              the benchmark's signature
#   windows_test.sh package WORK_DIR            what the zip holds
#   windows_test.sh case WORK_DIR SOURCE_DIR CASE.test
#                                               a whole-program case, its
#                                               input read from the file
#   windows_test.sh pipecase WORK_DIR SOURCE_DIR CASE.test
#                                               the same, its input given
#                                               through a pipe
#   windows_test.sh sessions WORK_DIR SOURCE_DIR
#                                               live UCI and xboard sessions
#
# Without the cross compiler or wine every mode says so and exits with 77,
# which CTest counts as skipped.
set -u

mode=$1
shift

compiler=x86_64-w64-mingw32-g++-posix
wine=$(command -v wine || command -v wine64 || true)
[ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
if ! command -v "$compiler" >/dev/null || [ -z "$wine" ]; then
  echo "SKIP: the Windows tests need $compiler and wine" \
       "(Debian: apt-get install g++-mingw-w64-x86-64-posix wine64)"
  exit 77
fi

case $mode in
  build)
    source_dir=$1
    work=$2
    mkdir -p "$work"
    cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
          -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
      { cat "$work/configure.log"; echo "FAIL: configure"; exit 1; }
    cmake --build "$work/build" -j4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; echo "FAIL: build"; exit 1; }
    grep -E "warning" "$work/build.log" && { echo "FAIL: warnings"; exit 1; }
    for program in korvalis korvalis-tool; do
      [ -f "$work/build/$program.exe" ] || { echo "FAIL: no $program.exe"; exit 1; }
      # Statically linked: only the system's own DLLs are imported.
      imports=$(x86_64-w64-mingw32-objdump -p "$work/build/$program.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
      for dll in $imports; do
        case $dll in
          kernel32.dll | advapi32.dll | msvcrt.dll | user32.dll | ws2_32.dll) ;;
          *) echo "FAIL: $program.exe needs $dll"; exit 1 ;;
        esac
      done
      # The wrapper a test starts as the program: its standard input reaches
      # the program through a pipe, as a GUI on Windows gives it; a file is
      # passed on through one too when KORVALIS_PIPE_INPUT is set.
      cat >"$work/$program" <<WRAPPER
#!/bin/sh
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
if [ -f /dev/stdin ] && [ -n "\${KORVALIS_PIPE_INPUT:-}" ]; then
  cat | "$wine" "$work/build/$program.exe" "\$@"
else
  exec "$wine" "$work/build/$program.exe" "\$@"
fi
WRAPPER
      chmod +x "$work/$program"
    done
    (cd "$work/build" && cpack -G ZIP >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
    # The first start of wine sets up its folder, which takes a while.
    "$work/korvalis" --version </dev/null >"$work/wine-start.log" 2>&1 ||
      { cat "$work/wine-start.log"; echo "FAIL: wine does not start korvalis.exe"; exit 1; }
    echo "built $work/build/korvalis.exe and korvalis-tool.exe"
    ;;
  bench)
    work=$1
    out=$(cd "$work" && ./korvalis bench </dev/null 2>&1)
    last=$(printf '%s\n' "$out" | tail -n 1)
    case $last in
      "50909692 nodes "*" nps") echo "$last" ;;
      *) printf '%s\n' "$out"; echo "FAIL: the bench signature is 50909692 nodes"; exit 1 ;;
    esac
    ;;
  package)
    work=$1
    zip=$(ls "$work"/build/korvalis-*-windows-x86_64.zip 2>/dev/null | head -n 1)
    [ -n "$zip" ] || { echo "FAIL: no korvalis-VERSION-windows-x86_64.zip"; exit 1; }
    listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")
    expected=$(printf '%s\n' LICENSE README.md korvalis-tool.exe korvalis.exe openings.bok)
    [ "$listed" = "$expected" ] || { printf 'the zip holds:\n%s\n' "$listed"; echo "FAIL: $zip"; exit 1; }
    echo "$(basename "$zip"): $(echo $listed)"
    ;;
  case | pipecase)
    [ "$mode" = pipecase ] && export KORVALIS_PIPE_INPUT=1
    work=$1
    source_dir=$2
    exec "$source_dir/tests/program/run_case.sh" "$3" "$work/korvalis" "$work/korvalis-tool" "$source_dir"
    ;;
  sessions)
    work=$1
    source_dir=$2
    exec python3 "$source_dir/tests/windows/wine_sessions.py" "$work/korvalis" "$source_dir"
    ;;
  *)
    echo "usage: $0 build|bench|package|case|pipecase|sessions ..." >&2
    exit 2
    ;;
esac
