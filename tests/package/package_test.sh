#!/usr/bin/env bash
# Builds the Debian package of a build tree, unpacks it into a scratch root (dpkg-deb -x), runs
# the unpacked program as an unprivileged user in a folder of that user's own, as a person at a
# terminal would, and runs lintian on the package: no error may be reported.
#   tests/package/package_test.sh <build-dir> <source-dir>
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "-- Building the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
package=$(ls "$scratch"/package/sekuvo_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "no sekuvo_<version>_amd64.deb was made"
dpkg-deb -x "$package" "$scratch/root"
for path in usr/bin/sekuvo usr/lib/sekuvo/MAPI32.DLL usr/share/sekuvo/sekuvo.EN \
            usr/share/sekuvo/high-contrast.qss \
            usr/share/applications/sekuvo.desktop usr/share/mime/packages/sekuvo.xml \
            usr/share/icons/hicolor/scalable/apps/sekuvo.svg usr/share/man/man1/sekuvo.1.gz \
            usr/share/doc/sekuvo/copyright usr/share/doc/sekuvo/examples/machine.reg; do
  [ -e "$scratch/root/$path" ] || fail "the package lacks /$path"
done
dpkg-deb -f "$package" Depends | grep -q 'libc6' || fail "no dependencies computed"
dpkg-deb -f "$package" Recommends | grep -q 'qt6-translations-l10n' || fail "no Recommends"

# The user: nobody when the test runs as root, else the user running it. The home and the
# folder with the questionnaire belong to that user; the program's own directory does not.
home="$scratch/home"
mkdir -p "$home/.config/sekuvo" "$home/opgaven" "$home/tmp"
cp "$source/resources/sample/opgave.xml" "$home/opgaven/opgave.xml"
# Remembered settings that save the secured questionnaire as a file.
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n"Remember"=dword:00000001\r\n"DoManual"=dword:00000001\r\n\r\n' \
  >"$home/.config/sekuvo/user.reg"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run() {
  (cd "$home/opgaven" &&
    "${as_user[@]}" env -i HOME="$home" TMPDIR="$home/tmp" PATH=/usr/bin:/bin SEKUVO_HEADLESS=1 \
      "$scratch/root/usr/bin/sekuvo" "$@")
}

echo "-- Running the unpacked program"
run /QuietStartup /UnattendedExec /ResultIniFile:status.ini opgave.xml ||
  fail "securing opgave.xml in the user's folder failed (exit code $?)"
[ -s "$home/opgaven/NAARZEB.TXT" ] || fail "NAARZEB.TXT was not saved in the user's folder"
[ "$(stat -c %u "$home/opgaven/NAARZEB.TXT")" = "$(stat -c %u "$home")" ] ||
  fail "NAARZEB.TXT does not belong to the user who ran the program"
head -c 40 "$home/opgaven/NAARZEB.TXT" | grep -q '^De ingevulde vragenlijst' ||
  fail "NAARZEB.TXT does not hold a secured questionnaire"
grep -q '^Canceled=0' "$home/opgaven/status.ini" || fail "status.ini does not report success"
[ -z "$(ls -A "$scratch/root/usr/bin" | grep -v '^sekuvo')" ] ||
  fail "the run left files in the program's directory"

version=$(run --version) || fail "--version exited with $?"
[[ "$version" == "sekuvo V"* ]] || fail "--version printed: $version"
usage=$(run --help /NaturalLanguage:EN) || fail "--help exited with $?"
grep -q '^/FileToSecure - the name of the return file$' <<<"$usage" ||
  fail "--help with the installed English module printed: $usage"
if command -v man >/dev/null; then
  man -l "$scratch/root/usr/share/man/man1/sekuvo.1.gz" 2>/dev/null | grep -q 'secure a filled-in' ||
    fail "the manual page cannot be shown"
fi

echo "-- The desktop's view of the package"
# As the desktop's package triggers do after an install: the file types and the entries' cache.
desktop-file-validate "$scratch/root/usr/share/applications/sekuvo.desktop" ||
  fail "the desktop entry is not valid"
update-mime-database "$scratch/root/usr/share/mime" >/dev/null 2>&1
update-desktop-database "$scratch/root/usr/share/applications"
cp "$source/resources/sample/opgave.xml" "$scratch/opgave.xml"
printf '<?xml version="1.0"?>\n<rss version="2.0"/>\n' >"$scratch/other.xml"
desktop() {
  env XDG_DATA_DIRS="$scratch/root/usr/share:/usr/share" XDG_DATA_HOME="$scratch/no-data-home" \
    XDG_CONFIG_HOME="$scratch/no-config-home" PATH="$scratch/root/usr/bin:$PATH" "$@"
}
type_of() { desktop gio info -a standard::content-type "$1" | sed -n 's/.*content-type: //p'; }
[ "$(type_of "$scratch/opgave.xml")" = application/x-zebdal-vragenlijst+xml ] ||
  fail "a questionnaire reads as $(type_of "$scratch/opgave.xml")"
[ "$(type_of "$scratch/other.xml")" = application/xml ] ||
  fail "another XML file reads as $(type_of "$scratch/other.xml")"
handlers() { desktop gio mime "$1" 2>&1 || true; }
[[ "$(handlers application/x-zebdal-vragenlijst+xml)" == *sekuvo.desktop* ]] ||
  fail "Sekuvo is not offered for questionnaires"
for type in application/xml text/xml text/plain; do
  [[ "$(handlers "$type")" != *sekuvo.desktop* ]] || fail "Sekuvo claims $type"
done

echo "-- lintian"
status=0
# lintian leaves files of its own in the temporary directory; they go with the scratch folder.
mkdir -p "$scratch/lintian-tmp"
report=$(TMPDIR="$scratch/lintian-tmp" lintian --fail-on error "$package" 2>&1) || status=$?
grep -v 'root privileges' <<<"$report" || true
[ "$status" -eq 0 ] || fail "lintian reports an error"
echo "-- The package installs and runs"
