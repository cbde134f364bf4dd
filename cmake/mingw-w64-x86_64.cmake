# Cross-compiling for Windows x64 with Debian's mingw-w64 (the posix
# threads variant, package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORVALIS_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVALIS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVALIS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVALIS_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVALIS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The programs run where only the system's own DLLs are: the C++ library,
# libgcc and the threads library go into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
