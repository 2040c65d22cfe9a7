#!/usr/bin/env bash
# Kills the program at random moments while it secures a questionnaire and saves it, and checks
# after every kill that the export, the result status file and the user hive are each either the
# old file or the new one, whole, and that no partial file is left beside them but a file under
# the hidden name of files being put in place (.sekuvo-<hex>.tmp); at the end one run that is
# not killed must leave no temporary file of the killed runs behind, in the temporary directory,
# beside the export or beside the hive.
#   tests/app/fault-injection.sh <program> [runs]     (runs: 200 by default)
set -euo pipefail
program=$1
runs=${2:-200}

home=$(mktemp -d "${TMPDIR:-/tmp}/sekuvo-faults-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/tmp" "$home/user" "$home/out" "$home/system"
env_vars=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state"
          XDG_CACHE_HOME="$home/cache" TMPDIR="$home/tmp" SEKUVO_USER_HIVE="$home/user/user.reg"
          SEKUVO_MACHINE_HIVE="$home/machine.reg" SEKUVO_SYSTEM_DIR="$home/system"
          SEKUVO_HEADLESS=1 PATH=/usr/bin:/bin)
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  if [ -n "${!name:-}" ]; then env_vars+=("$name=${!name}"); fi
done
# Large enough that a run lasts long enough to be killed in each of its steps.
head -c 1500000 /dev/urandom | base64 > "$home/opgave.xml"

key='HKEY_CURRENT_USER\Software\Zebhuis\Sekuvo\1.0'
old_hive() {  # the hive as another program version left it: every run replaces LastExePath
  printf 'REGEDIT4\r\n\r\n[%s]\r\n"LastExePath"="old %s"\r\n\r\n[%s\\Preferences]\r\n"Remember"=dword:00000001\r\n"DoManual"=dword:00000001\r\n' \
    "$key" "$1" "$key"
}
arguments=(/QuietStartup /UnattendedExec /ResultIniFile:"$home/out/status.ini"
           /XportFileToSend:"$home/out/secured.txt" "$home/opgave.xml")
run_program() { env -i "${env_vars[@]}" "$program" "${arguments[@]}" >/dev/null 2>&1; }
fail() { echo "run $1: $2" >&2; exit 1; }

# One whole run gives the new hive's text.
old_hive 0 > "$home/user/user.reg"
run_program || fail 0 "an undisturbed run failed"
new_hive=$(cat "$home/user/user.reg"; echo x)

killed=0 whole_new=0 leftovers_seen=0
for ((i = 1; i <= runs; i++)); do
  old_hive "$i" > "$home/user/user.reg"
  printf 'old export %s' "$i" > "$home/out/secured.txt"
  printf '[Status]\r\nCanceled=1\r\nmarker=%s\r\n' "$i" > "$home/out/status.ini"
  old_hive_text=$(cat "$home/user/user.reg"; echo x)

  # A simple command of its own, so that $! is the program itself (env execs it).
  env -i "${env_vars[@]}" "$program" "${arguments[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '0.%03d' $((RANDOM % 300)))"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  wait "$pid" 2>/dev/null || true

  # The secured file is Base64 text that ends in two zero bytes: no part of it but the whole
  # ends so.
  if ! printf 'old export %s' "$i" | cmp -s - "$home/out/secured.txt"; then
    [ "$(tail -c 2 "$home/out/secured.txt" | od -An -tx1 | tr -d ' ')" = 0000 ] ||
      fail "$i" "the export is neither the old file nor a whole secured one"
    whole_new=$((whole_new + 1))
  fi
  status=$(tr -d '\r' < "$home/out/status.ini")
  if [ "$status" != $'[Status]\nCanceled=1\nmarker='"$i" ]; then
    grep -q "^marker=$i\$" <<<"$status" && grep -q '^Canceled=0$' <<<"$status" &&
      grep -Eq '^Receiptstring=[0-9A-F-]{36}$' <<<"$status" ||
      fail "$i" "the result status file is torn: $status"
  fi
  hive_text=$(cat "$home/user/user.reg"; echo x)
  [ "$hive_text" = "$old_hive_text" ] || [ "$hive_text" = "$new_hive" ] ||
    fail "$i" "the hive is neither the old nor the new one"
  for dir in "$home/out" "$home/user"; do
    partial=$(find "$dir" -name '.sekuvo*' ! -name '.sekuvo-*.tmp' | head -1)
    [ -z "$partial" ] || fail "$i" "a partial file was left: $partial"
  done
  if [ -n "$(find "$home/tmp" -name '*.tmp' | head -1)$(find "$home/out" -name '.sekuvo-*.tmp' |
             head -1)" ]; then
    leftovers_seen=$((leftovers_seen + 1))
  fi
done

run_program || fail final "the run after the killed ones failed"
left=$(find "$home/tmp" -name '*.tmp'; find "$home/out" "$home/user" -name '.sekuvo-*')
[ -z "$left" ] || fail final "temporary files of killed runs were left: $left"
echo "$runs runs: $killed killed while running, $whole_new saved a whole new export," \
     "$leftovers_seen kills left temporary files, all removed by later runs"
