# Cross build of the Windows program, 64-bit (x86_64), for 64-bit mail libraries, with Debian's
# MinGW-w64 (packages g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64,
# libgcrypt-mingw-w64-dev).
#   cmake -S . -B build-windows/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SEKUVO_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
