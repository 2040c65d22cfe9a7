# What both Windows cross builds share (mingw-w64-i686.cmake, mingw-w64-x86_64.cmake), with
# SEKUVO_MINGW_TRIPLET set by the including file. The "-posix" compilers use the POSIX thread
# model of the MinGW runtime: the "win32" model has no std::mutex or std::thread, which the
# program uses.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${SEKUVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SEKUVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SEKUVO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW tree only; programs (the build's own tools) from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SEKUVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the MinGW tree (libgcrypt.pc, gpg-error.pc), never for the host.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${SEKUVO_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs built here run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Release at -O2, as the Linux build is made: at -O3 this compiler (GCC 12) warns falsely of
# overlapping copies in inlined string concatenations (-Wrestrict), which fails a build with
# warnings as errors. With debug information, which the program's build moves into a file
# beside the stripped executable (app/CMakeLists.txt).
set(CMAKE_C_FLAGS_RELEASE "-O2 -g -DNDEBUG" CACHE STRING "Flags of the release build")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g -DNDEBUG" CACHE STRING "Flags of the release build")
