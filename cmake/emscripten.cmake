# The WebAssembly build for node, configured with emscripten's emcmake:
#   emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-web --target korvalis
# gives build-web/korvalis.js and korvalis.wasm beside it, run as
# "node build-web/korvalis.js" with the engine's arguments.
if(NOT EMSCRIPTEN)
  return()
endif()

# The system's linker options of the native release build mean nothing to
# wasm-ld; the sanitizers and the tests are the native build's.
set(KORVALIS_HARDENING OFF)
# Debian's emscripten ships its C library without the link-time-optimised
# variant, so the web build has no link-time optimisation.
set(KORVALIS_LTO OFF)
if(KORVALIS_SANITIZE OR KORVALIS_TSAN OR KORVALIS_TESTS)
  message(FATAL_ERROR "The WebAssembly build has no sanitizers and no tests: they run in the native build")
endif()

# The engine starts with its 32 MB of tables and grows its memory for a
# larger Hash; node's own file system for the book, the logs and standard
# input; the module compiled at once, so the engine runs as a native
# program does.
add_link_options(-sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sENVIRONMENT=node
                 -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)

# emcc's optimizer of the JavaScript it writes is a node script that needs
# the acorn parser, which Debian's node-acorn installs outside node's own
# search path: the link runs with NODE_PATH naming that folder.
set(KORVALIS_NODE_PATH "/usr/share/nodejs" CACHE PATH "Folder that holds node's acorn module (node-acorn), for emcc's link step")
if(EXISTS "${KORVALIS_NODE_PATH}/acorn")
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${KORVALIS_NODE_PATH}")
else()
  message(WARNING "No acorn in ${KORVALIS_NODE_PATH} (Debian's node-acorn): emcc's link step may fail; "
                  "set KORVALIS_NODE_PATH to the folder that holds acorn")
endif()
