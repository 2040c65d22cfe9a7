#!/usr/bin/env bash
# Runs the whole test suite of a build again and again under load, to find tests that fail only
# now and then: every round runs two copies of the suite side by side, each with ctest -j at
# twice the cores it may use, each with a temporary directory and a ctest state of its own.
# Reports every test that failed even once, with its output kept, and what a round left behind
# (files in a copy's temporary directory, processes still running from it, file systems mounted
# below it).
#
#   scripts/stress-tests.sh [-n rounds] [-c cpu-list] [-o results-dir] [-x] [build-dir]
#
#   -n rounds       how many rounds (20 unless given)
#   -c cpu-list     the cores to run on, as taskset takes them ("0,1", "4-7"); all cores this
#                   shell may use unless given
#   -o results-dir  where the logs are kept (<build-dir>/stress/<time> unless given)
#   -x              X servers of other users come and go beside the suite all the while: on
#                   the lowest number without a lock file (as xvfb-run picks one) and on one
#                   the server picks itself, some killed hard, leaving their socket and lock
#
# The suite runs niced. Exit status 0 when every test passed in every round and no round left
# anything behind, 1 otherwise, 2 for wrong arguments.
set -euo pipefail

rounds=20
cpus=
results=
neighbours=
while getopts 'n:c:o:x' option; do
  case $option in
    n) rounds=$OPTARG ;;
    c) cpus=$OPTARG ;;
    o) results=$OPTARG ;;
    x) neighbours=yes ;;
    *) sed -n '2,21s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
[ -f "$build/CTestTestfile.cmake" ] || { echo "$build holds no configured build" >&2; exit 2; }

if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
else
  pin=()
fi
cores=$("${pin[@]}" nproc)
jobs=$((2 * cores))
results=${results:-$build/stress/$(date -u +%Y%m%d-%H%M%S)}
mkdir -p "$results"
results=$(cd "$results" && pwd)
# The copies' temporary directories live under /tmp, whose short path keeps the sockets the
# tests make there within the length a socket's path may have.
# Open to all like /tmp itself: some tests run a program as another user below it.
scratch=$(mktemp -d /tmp/sekuvo-stress-XXXXXX)
chmod 755 "$scratch"
# The X servers of other users (-x) run in a process group of their own, which the end of the
# script ends. A server they kill hard leaves its lock file and sockets; these are removed after
# it (tidy_neighbour), a socket only while it is still the one that server made.
file_identity() { find "$1" -maxdepth 0 -printf '%i:%C@' 2>/dev/null; }
# The socket files the process $1 listens on, each followed by its identity.
sockets_of() {
  local socket
  for socket in $(ss -xlp 2>/dev/null | awk -v owner="pid=$1," \
                    'index($0, owner) && $5 ~ "^/tmp/.X11-unix/" {print $5}'); do
    echo "$socket $(file_identity "$socket")"
  done
}
# tidy_neighbour <pid> <display number> [<socket> <identity>]...
tidy_neighbour() {
  local pid=$1 number=$2
  shift 2
  if [ "$({ tr -d ' ' < "/tmp/.X$number-lock"; } 2>/dev/null)" = "$pid" ]; then
    rm -f "/tmp/.X$number-lock"
  fi
  while [ $# -ge 2 ]; do
    if [ "$(file_identity "$1")" = "$2" ]; then rm -f "$1"; fi
    shift 2
  done
}
neighbours() {
  local number first second
  local -a made
  while :; do
    number=0
    while [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -nolisten tcp >/dev/null 2>&1 &
    first=$!
    Xvfb -displayfd 1 -nolisten tcp >"$scratch/neighbour" 2>/dev/null &
    second=$!
    sleep 0.$((RANDOM % 5 + 1))
    DISPLAY=":$number" xprop -root >/dev/null 2>&1 || true
    DISPLAY=":$(cat "$scratch/neighbour")" xprop -root >/dev/null 2>&1 || true
    read -r -a made <<<"$(sockets_of "$first" | tr '\n' ' ') $(sockets_of "$second" | tr '\n' ' ')"
    echo "$first $number ${made[*]}" > "$scratch/neighbour-made"
    if ((RANDOM % 3 == 0)); then kill -9 "$first" "$second" 2>/dev/null; else kill "$first" "$second" 2>/dev/null; fi
    wait "$first" "$second" 2>/dev/null || true
    tidy_neighbour "$first" "$number" "${made[@]}"
  done
}
neighbour_loop=
pids=()
cleanup() {
  local status=$?
  set +e
  # Stopped early: the copies still running go first.
  if [ ${#pids[@]} -gt 0 ]; then kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null; fi
  if [ -n "$neighbour_loop" ]; then
    kill -- -"$neighbour_loop" 2>/dev/null
    wait "$neighbour_loop" 2>/dev/null
    sleep 1  # the servers ended with it remove their own files
    # shellcheck disable=SC2046
    [ -f "$scratch/neighbour-made" ] && tidy_neighbour $(cat "$scratch/neighbour-made")
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if [ -n "$neighbours" ]; then
  set -m  # its own process group
  neighbours &
  neighbour_loop=$!
  set +m
fi

# Each copy runs ctest in a directory of its own that includes the build's tests, so that
# ctest's own files (Testing/: the last log, the failed list, the timing data) are not shared.
for copy in a b; do
  mkdir -p "$results/ctest-$copy"
  printf 'subdirs("%s")\n' "$build" > "$results/ctest-$copy/CTestTestfile.cmake"
done

# The processes still running whose environment holds the copy's temporary directory: every
# program a test starts inherits TMPDIR, or a private one inside it.
processes_of() {
  local dir=$1 pid entry
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [ "$pid" = $$ ] && continue
    if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -q "^TMPDIR=$dir\(/\|$\)"; then
      echo "$pid $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)"
    fi
  done
}

# The file systems mounted below a folder (a Documents portal that was killed leaves its FUSE
# mount behind).
mounts_below() {
  awk -v dir="$1/" 'index($2, dir) == 1 {print $2}' /proc/mounts
}

echo "stress: $rounds rounds of two copies, ctest -j$jobs each on $cores cores${cpus:+ ($cpus)}${neighbours:+, other X servers beside};" \
     "logs in $results"
failures=0
leftovers=0
for ((round = 1; round <= rounds; round++)); do
  pids=()
  for copy in a b; do
    tmp="$scratch/$copy"
    rm -rf "$tmp"
    mkdir -p "$tmp"
    chmod 755 "$tmp"
    log="$results/round-$round-$copy.log"
    # A window test that hangs says where after two minutes rather than at its time-out.
    (cd "$tmp" && TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=120000 \
       "${pin[@]}" nice -n 10 ctest --test-dir "$results/ctest-$copy" -j "$jobs" \
       --timeout 600 --output-on-failure > "$log" 2>&1) &
    pids+=($!)
  done
  status=ok
  for pid in "${pids[@]}"; do wait "$pid" || status=failed; done
  line="round $round:"
  for copy in a b; do
    log="$results/round-$round-$copy.log"
    line+=" $copy $(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" ||
                   echo 'no summary')"
    # ctest lists the failed tests as "  <number> - <name> (<reason>)".
    sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' |
      sed -E "s/^\s+[0-9]+ - //; s|\$| round $round copy $copy: $log|" >> "$results/failed.txt" ||
      true
    sleep 1  # a program ending with the suite may still be removing its files
    left=$(cd "$scratch/$copy" && find . -mindepth 1 -maxdepth 2 | head -n 20)
    running=$(processes_of "$scratch/$copy")
    mounted=$(mounts_below "$scratch/$copy")
    if [ -n "$left" ] || [ -n "$running" ] || [ -n "$mounted" ]; then
      leftovers=$((leftovers + 1))
      { echo "round $round copy $copy left behind:"; echo "$left"; echo "$running"; echo "$mounted"; } |
        tee -a "$results/leftovers.txt"
      [ -n "$running" ] && echo "$running" | while read -r pid _; do kill -9 "$pid" 2>/dev/null || true; done
      for mount in $mounted; do fusermount -u -z "$mount" 2>/dev/null || umount -l "$mount" || true; done
    fi
  done
  pids=()
  [ "$status" = ok ] || failures=$((failures + 1))
  echo "$line"
  # A round whose copies both passed keeps no log.
  if [ "$status" = ok ]; then rm -f "$results"/round-"$round"-?.log; fi
done

# Sockets and locks of X servers that are gone (any developer's), for the record.
for socket in /tmp/.X11-unix/X*; do
  [ -S "$socket" ] || continue
  ss -xl 2>/dev/null | grep -q " $socket " || echo "note: $socket has no server listening"
done
# A Documents portal started from the machine's service files with the real home mounts there.
for mount in $(mounts_below "$HOME"); do echo "note: $mount is mounted in the real home"; done
for lock in /tmp/.X*-lock; do
  [ -f "$lock" ] || continue
  kill -0 "$(tr -d ' ' < "$lock")" 2>/dev/null || echo "note: $lock names no running server"
done

if [ -s "$results/failed.txt" ]; then
  echo "tests that failed (name, times):"
  sed -E 's/ round [0-9]+ copy .*//' "$results/failed.txt" | sort | uniq -c | sort -rn
  echo "each failure with its log: $results/failed.txt"
fi
echo "stress: $((rounds - failures)) of $rounds rounds passed in both copies; $leftovers copies left something behind"
[ "$failures" -eq 0 ] && [ "$leftovers" -eq 0 ]
