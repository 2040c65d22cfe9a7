# Cross build of the Windows program, 32-bit (i686), with Debian's MinGW-w64 (packages
# g++-mingw-w64-i686-posix, binutils-mingw-w64-i686, libgcrypt-mingw-w64-dev).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SEKUVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
