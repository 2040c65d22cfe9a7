#!/usr/bin/env bash
# Installs what is missing, builds build/bin/sekuvo and secures a questionnaire with the key
# built into the program, as a calling program would: a quiet, unattended run that saves the
# secured questionnaire as a file. Then prints where it went and its message number.
#   scripts/run.sh [questionnaire]      (default: the sample resources/sample/opgave.xml)
# The run keeps its settings, result status file and log in build/run/, apart from the
# user's own settings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
questionnaire=$(realpath "${1:-$top/resources/sample/opgave.xml}")
"$top/scripts/setup.sh" "$top/build" >/dev/null

run="$top/build/run"
mkdir -p "$run"
rm -f "$run/status.ini" "$run/NAARZEB.TXT"
# Remembered settings of this run only: save as a file instead of using a mail program.
printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Zebhuis\\Sekuvo\\1.0\\Preferences]\r\n"Remember"=dword:00000001\r\n"DoManual"=dword:00000001\r\n\r\n' \
  >"$run/user.reg"

status=0
SEKUVO_HEADLESS=1 SEKUVO_USER_HIVE="$run/user.reg" "$top/build/bin/sekuvo" \
  /QuietStartup /UnattendedExec /XportFileToSend:"$run/NAARZEB.TXT" \
  /ResultIniFile:"$run/status.ini" /LogFile:"$run/sekuvo.log" "$questionnaire" || status=$?
if [ "$status" -ne 0 ]; then
  echo "Securing $questionnaire failed (exit code $status); see $run/sekuvo.log" >&2
  exit "$status"
fi
number=$(sed -n 's/^Receiptstring=\(.*\)\r$/\1/p' "$run/status.ini")
echo "Secured questionnaire: $run/NAARZEB.TXT"
echo "Message number:        $number"
