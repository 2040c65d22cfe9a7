#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet (with sudo unless run
# as root), adding the architecture of a package named with one (wine32:i386); does nothing when
# all are there.
#   scripts/install-missing.sh package...
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # A package of another architecture (wine32:i386) needs that architecture added first.
  for package in "${missing[@]}"; do
    arch=${package##*:}
    [ "$arch" != "$package" ] || continue
    [ "$arch" = "$(dpkg --print-architecture)" ] ||
      dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
  done
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
