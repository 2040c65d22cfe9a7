#!/usr/bin/env bash
# Makes the Windows program's installer and its zip from the two cross builds:
#   Sekuvo-<version>-setup.exe   per-user installer (os/windows/installer/Sekuvo.nsi)
#   Sekuvo-<version>.zip         both programs, each with its language module, and the licence
#   os/windows/installer/make-installer.sh BUILD32 BUILD64 OUTPUT-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
build32=$1 build64=$2 out=$3

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build32/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build32/CMakeCache.txt" >&2; exit 1; }
work="$out/installer-files"
rm -rf "$work"
mkdir -p "$work"
# The licence as Windows shows text: CR LF line ends.
sed 's/$/\r/' "$top/cmake/debian/copyright" >"$work/licentie.txt"

setup="$out/Sekuvo-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" \
  "-DPROGRAM32=$build32/bin/sekuvo.exe" \
  "-DPROGRAM64=$build64/bin/sekuvo.exe" \
  "-DLANGUAGE_MODULE=$build32/bin/sekuvo.EN" \
  "-DLICENCE=$work/licentie.txt" \
  "-DICON=$top/resources/icons/sekuvo.ico" \
  "-DOUTFILE=$setup.new" \
  "$here/Sekuvo.nsi"
mv -f "$setup.new" "$setup"

# The zip: Sekuvo-<version>/32-bits/ and 64-bits/, each a program with the language module,
# which holds resources only and serves both widths.
name="Sekuvo-$version"
for width in 32 64; do
  build=$build32
  [ "$width" = 64 ] && build=$build64
  mkdir -p "$work/$name/$width-bits"
  cp "$build/bin/sekuvo.exe" "$build32/bin/sekuvo.EN" "$work/$name/$width-bits/"
done
cp "$work/licentie.txt" "$work/$name/"
rm -f "$out/$name.zip.new"
(cd "$work" && zip -q -r -X "$out/$name.zip.new" "$name")
mv -f "$out/$name.zip.new" "$out/$name.zip"
rm -rf "$work"
echo "Made $setup and $out/$name.zip"
