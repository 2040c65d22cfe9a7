#!/bin/sh
# A stand-in for the launchers of the Flatpak and Snap sandboxes, installed as `flatpak` and
# `snap`: `flatpak run [options] APPID [args]` and `snap run [options] NAME[.APP] [args]`
# record their own name and arguments in $STANDIN_RECORDS/<pid>.launch (each followed by a zero
# byte) and run the stand-in client of the program the sandbox would run (the Flatpak's
# --command or the last part of its id in lower case, the Snap's application) from
# $STANDIN_CLIENTS with the arguments after the name.
launcher=$(basename "$0")
printf '%s\0' "$launcher" "$@" > "$STANDIN_RECORDS/$$.launch"
[ "$1" = run ] || exit 2
shift
command=
while [ $# -gt 0 ]; do
  case $1 in
    --command=*) command=${1#--command=} ;;
    -*) ;;
    *) break ;;
  esac
  shift
done
name=$1
shift
if [ "$launcher" = flatpak ]; then
  [ -n "$command" ] || command=$(printf '%s' "${name##*.}" | tr 'A-Z' 'a-z')
else
  command=${name#*.}
fi
exec "$STANDIN_CLIENTS/$command" "$@"
