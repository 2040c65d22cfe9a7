#!/usr/bin/env bash
# Builds the Windows program with Debian's MinGW-w64, linked statically (it needs nothing but
# Windows' own DLLs):
#   build-windows/bin/sekuvo.exe       the 32-bit program, the one respondents get
#   build-windows/x64/bin/sekuvo.exe   the 64-bit program, for 64-bit mail libraries
#   build-windows/Sekuvo-<version>-setup.exe and Sekuvo-<version>.zip, both programs inside
# Installs the Debian 12 packages it needs when they are missing, builds the resource compiler
# for this machine first (the cross builds cannot run what they compile), then cross-builds.
#   scripts/build-windows.sh [build-dir] [extra cmake arguments...]
# Release builds, warnings as errors, without windows, benchmarks, fuzzers and tests; extra
# arguments go to both builds' cmake (e.g. -DSEKUVO_BUILD_TESTS=ON). With tests, the 64-bit
# build makes only the program and the tools its run under Wine needs, not its own unit tests:
# those run on the 32-bit program (SEKUVO_X64_TARGETS=all builds them for 64-bit too).
set -euo pipefail

packages=(cmake ninja-build pkg-config g++ g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libgcrypt-mingw-w64-dev nsis zip)
"$(dirname "$0")/install-missing.sh" "${packages[@]}"

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build-windows"}
shift || true
build=$(mkdir -p "$build" && cd "$build" && pwd)
jobs=${SEKUVO_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The resource compiler for the build host, built from the same sources with the host's
# compiler: a small program of its own, without the rest of the project.
host="$build/host-tools"
mkdir -p "$host"
c++ -std=c++20 -O2 -I "$top" -o "$host/sekuvo_resgen.new" "$top/resources/resgen.cpp" \
  "$top/formats/StringTable.cpp" "$top/formats/Unicode.cpp"
mv -f "$host/sekuvo_resgen.new" "$host/sekuvo_resgen"

# cross_build DIR TOOLCHAIN [cmake arguments...]
cross_build() {
  local dir=$1 toolchain=$2
  shift 2
  # A directory configured for the other width (the 64-bit program was once built in
  # build-windows/) is configured anew: CMake keeps the compiler it found first.
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$top/cmake/$toolchain.cmake" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$top" -B "$dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DSEKUVO_RESGEN="$host/sekuvo_resgen" \
    -DSEKUVO_WERROR=ON -DSEKUVO_BUILD_UI=OFF -DSEKUVO_BUILD_BENCH=OFF -DSEKUVO_FUZZ=OFF \
    -DSEKUVO_BUILD_TESTS=OFF "$@"
}

cross_build "$build" mingw-w64-i686 "$@"
cmake --build "$build" -j "$jobs"

x64="$build/x64"
cross_build "$x64" mingw-w64-x86_64 "$@"
if grep -q '^SEKUVO_BUILD_TESTS:BOOL=ON' "$x64/CMakeCache.txt" &&
   [ "${SEKUVO_X64_TARGETS:-}" != all ]; then
  cmake --build "$x64" -j "$jobs" --target sekuvo sekuvo_profile sekuvo_recording_mapi_dll
else
  cmake --build "$x64" -j "$jobs"
fi

"$top/os/windows/installer/make-installer.sh" "$build" "$x64" "$build"
echo "Built $build/bin/sekuvo.exe (32-bit), $x64/bin/sekuvo.exe (64-bit) and the installer"
