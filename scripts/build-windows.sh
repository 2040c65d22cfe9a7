#!/usr/bin/env bash
# Builds the Windows program with Debian's MinGW-w64: build-windows/bin/sekuvo.exe, linked
# statically (it needs nothing but Windows' own DLLs). Installs the Debian 12 packages it needs
# when they are missing, builds the resource compiler for this machine first (the cross build
# cannot run what it compiles), then cross-builds.
#   scripts/build-windows.sh [build-dir] [extra cmake arguments...]
# Release build, warnings as errors, without windows, benchmarks, fuzzers and tests; extra
# arguments go to the cross build's cmake (e.g. -DSEKUVO_BUILD_TESTS=ON).
set -euo pipefail

packages=(cmake ninja-build pkg-config g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libgcrypt-mingw-w64-dev)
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

cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DSEKUVO_RESGEN="$host/sekuvo_resgen" \
  -DSEKUVO_WERROR=ON -DSEKUVO_BUILD_UI=OFF -DSEKUVO_BUILD_BENCH=OFF -DSEKUVO_FUZZ=OFF \
  -DSEKUVO_BUILD_TESTS=OFF "$@"
cmake --build "$build" -j "$jobs"
echo "Built $build/bin/sekuvo.exe"
