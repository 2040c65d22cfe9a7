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
# The desktop's real portals for the mail hand-over's tests: the Email portal with its GTK back
# end, the Documents portal (with the permission store, in xdg-desktop-portal) on FUSE.
packages+=(xdg-desktop-portal xdg-desktop-portal-gtk fuse3)
# sekuvo-office: GMime for the mail stores, SQLite for its ledger, libcurl for IMAP, groff for
# its manual page (libgcrypt is above); Dovecot and openssl for its IMAP test's throw-away server,
# gpg for its benchmark's peer.
packages+=(libgmime-3.0-dev libsqlite3-dev libcurl4-gnutls-dev groff-base dovecot-imapd openssl
           gpg)
# The Windows program (scripts/build-windows.sh), 32-bit and 64-bit: MinGW-w64's C++ compilers
# with POSIX threads, their binutils with windres, and libgcrypt built for them; NSIS and zip for
# its installer and its zip.
packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix
           binutils-mingw-w64-x86-64 libgcrypt-mingw-w64-dev nsis zip)
# Its tests under Wine in a prefix that runs both widths (WoW64: the 32-bit Wine of the i386
# architecture beside the 64-bit one), with GoogleTest built from Debian's sources for it; the
# screenshots of its windows with ImageMagick.
packages+=(wine wine64 wine32:i386 googletest imagemagick)
# The windows walked as a screen reader meets them: the accessibility bus and its Python binding;
# xwd for their screenshots.
packages+=(at-spi2-core python3-pyatspi x11-apps)

"$(dirname "$0")/install-missing.sh" "${packages[@]}"

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
