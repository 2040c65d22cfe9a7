#!/usr/bin/env bash
# Runs every example of the manual page as it is written there, one after the other, in a home
# of its own with the bundled sample questionnaire as opgave.xml and no display; each must end
# with exit status 0 and write nothing on standard error.
#   tests/app/manual-examples.sh <program> <manual page source> <sample questionnaire>
set -euo pipefail
program=$1
page=$2
sample=$3

home=$(mktemp -d /tmp/sekuvo-examples-XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/bin"
ln -s "$program" "$home/bin/sekuvo"
cp "$sample" "$home/opgave.xml"
env_vars=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
          XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp" SEKUVO_USER_HIVE="$home/user.reg"
          SEKUVO_MACHINE_HIVE="$home/machine.reg" SEKUVO_SYSTEM_DIR="$home/system"
          SEKUVO_HEADLESS=1 PATH="$home/bin:/usr/bin:/bin")
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  if [ -n "${!name:-}" ]; then env_vars+=("$name=${!name}"); fi
done

# The examples: the lines between .nf and .fi after .SH EXAMPLES, with the roff escapes for a
# backslash and a minus undone; one example per block.
examples=$(awk '
  /^\.SH / { inside = ($2 == "EXAMPLES") }
  inside && /^\.nf/ { block = ""; collecting = 1; next }
  inside && /^\.fi/ { if (collecting) printf "%s%c", block, 0; collecting = 0; next }
  collecting && !/^\.(RS|RE)/ { gsub(/\\e/, "\\"); gsub(/\\-/, "-"); block = block $0 "\n" }
' "$page" | tr '\0' '\036')

count=0
IFS=$'\036'
for example in $examples; do
  [ -n "${example//[[:space:]]/}" ] || continue
  count=$((count + 1))
  status=0
  (cd "$home" && env -i "${env_vars[@]}" bash -c "$example") >"$home/out" 2>"$home/err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$home/err" ]; then
    echo "example $count failed with status $status:" >&2
    echo "$example" >&2
    cat "$home/err" >&2
    exit 1
  fi
done
[ "$count" -gt 0 ] || { echo "no example found in $page" >&2; exit 1; }
echo "$count examples ran"
