#!/usr/bin/env bash
# Installs the Debian 12 packages Sekuvo needs to build and test, when they are missing,
# then configures and builds the given build directory.
#   scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libgcrypt20-dev libssl-dev qt6-base-dev
          qt6-qpa-plugins fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
          xdg-utils clang libclang-rt-14-dev clang-format clang-tidy
          binutils-mingw-w64 gcc-mingw-w64 xvfb xauth
          qt6-translations-l10n dpkg-dev lintian man-db
          desktop-file-utils shared-mime-info libglib2.0-bin
          libxcb1-dev xclip x11-utils
          libsystemd-dev dbus thunderbird xdotool python3)
# sekuvo-office: GMime for the mail stores, groff for its manual page (libgcrypt is above).
packages+=(libgmime-3.0-dev groff-base)
# The Windows program (scripts/build-windows.sh): MinGW-w64's C++ compiler with POSIX threads,
# its binutils with windres, and libgcrypt built for it.
packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libgcrypt-mingw-w64-dev)
# Its tests under 64-bit Wine, with GoogleTest built from Debian's sources for it.
packages+=(wine wine64 googletest)

"$(dirname "$0")/install-missing.sh" "${packages[@]}"

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
