# Cross toolchain: 32-bit Windows with the posix-thread variant of mingw-w64
# (the win32-thread variant has no std::mutex, which GoogleTest needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUIRE_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${QUIRE_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUIRE_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${QUIRE_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUIRE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools run under Wine through a wrapper that selects the build
# tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
