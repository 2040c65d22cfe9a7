#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) and fuzzes one
# target, or each in turn, for the given minutes; then merges what was found into the kept
# corpus (fuzz/corpus/<target>/, minimised anew) and keeps every crash, leak, time-out, memory
# exhaustion or slow unit under fuzz/findings/<target>/ as a reproducer. Each run adds a line
# to fuzz/runs.tsv: its executions, the kept corpus and the coverage it reaches.
#
#   scripts/fuzz.sh [-j WORKERS] [TARGET|all] [MINUTES]
#
# WORKERS (default 1, or SEKUVO_FUZZ_WORKERS) processes fuzz the target side by side;
# SEKUVO_FUZZ_CPUS (a taskset list such as 4-7) pins them to those cores. SEKUVO_FUZZ_MODE is
# "fork" (the default: libFuzzer's fork mode, which goes on past a crash) or "jobs" (independent
# processes that share what they find, for targets whose inputs take milliseconds: fork mode
# runs a part of the corpus again for every job). The fuzzing runs at the lowest priority, or
# at SEKUVO_FUZZ_NICE. The build goes to SEKUVO_FUZZ_BUILD (default build/fuzz). The exit code
# is 1 when a finding was kept. The kept corpus takes inputs of up to SEKUVO_FUZZ_KEEP_BYTES
# (default 16 KiB), besides the reproducers of mended findings.
#
# SEKUVO_FUZZ_FAST=1 fuzzes with a second build of the targets without the sanitizers, at -O2
# (SEKUVO_FUZZ_BUILD with "-fast" after it), several times faster for the targets whose readers
# compare much per byte; the merge and the coverage pass still run the sanitized build, so
# every input kept has been run under the sanitizers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
workers=${SEKUVO_FUZZ_WORKERS:-1}
if [ "${1:-}" = -j ]; then
  workers=$2
  shift 2
fi
target=${1:-all}
minutes=${2:-10}
build=${SEKUVO_FUZZ_BUILD:-"$top/build/fuzz"}
keep_bytes=${SEKUVO_FUZZ_KEEP_BYTES:-16384}
mode=${SEKUVO_FUZZ_MODE:-fork}
fast=${SEKUVO_FUZZ_FAST:-0}
niceness=${SEKUVO_FUZZ_NICE:-19}
case $mode in
  fork | jobs) ;;
  *) echo "SEKUVO_FUZZ_MODE is fork or jobs" >&2; exit 2 ;;
esac
# libFuzzer takes no time limit as no limit at all.
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s > 0 ? s : 0) }')
[ "$seconds" -gt 0 ] || { echo "usage: scripts/fuzz.sh [-j WORKERS] [TARGET|all] [MINUTES]" >&2; exit 2; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

configure=()
command -v ccache >/dev/null 2>&1 &&
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Configures and builds the targets in $1, with the sanitizers or without ($2 ON or OFF).
build_targets() {
  CC=clang CXX=clang++ cmake -S "$top" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSEKUVO_FUZZ=ON -DSEKUVO_FUZZ_SANITIZE="$2" -DSEKUVO_BUILD_TESTS=OFF \
    -DSEKUVO_BUILD_BENCH=OFF -DSEKUVO_BUILD_UI=OFF "${configure[@]}" >/dev/null
  cmake --build "$1" -j "$((workers > 2 ? workers : 2))"
}
build_targets "$build" ON
fuzzing_build=$build flavour=sanitized
if [ "$fast" = 1 ]; then
  fuzzing_build=$build-fast flavour=fast
  build_targets "$fuzzing_build" OFF
fi

pin=()
[ -n "${SEKUVO_FUZZ_CPUS:-}" ] && pin=(taskset -c "$SEKUVO_FUZZ_CPUS")

# The last "#<executions>" status line of a log: executions, coverage and features.
last_status() { grep -E '^#[0-9]+' "$1" | tail -n 1 || true; }

# The executions of a run: the last status of its log, or of each job's log, summed.
executions_of() {
  local log
  for log in "$@"; do last_status "$log" | sed -E 's/^#([0-9]+).*/\1/'; done |
    awk '{ total += $1 } END { print total + 0 }'
}

# Times each slow unit of a run again, alone, at normal priority and with the sanitized build:
# the fuzzing runs at a low priority, and on a busy machine an input can wait seconds for a
# core. One that runs within the limit (seconds) is dropped, with a line that says so.
recheck_slow_units() {
  local binary=$1 findings=$2 limit=$3 unit started elapsed
  shift 3
  for unit in "$findings"/slow-unit-*; do
    [ -e "$unit" ] || continue
    started=$(date +%s%N)
    "$binary" -runs=1 "$@" "$unit" >/dev/null 2>&1 || continue
    elapsed=$((($(date +%s%N) - started) / 1000000))
    if [ "$elapsed" -lt "$((limit * 1000))" ]; then
      echo "   $(basename "$unit"): $elapsed ms alone, slow only while it waited for a core; dropped"
      rm -f "$unit"
    fi
  done
}

fuzz_one() {
  local name=$1 binary="$build/fuzz/$1" fuzzer="$fuzzing_build/fuzz/$1"
  local corpus="$top/fuzz/corpus/$name" findings="$top/fuzz/findings/$name"
  local work="$build/work/$name"
  local -a options
  mapfile -t options < <("$top/fuzz/target-options" "$name")
  rm -rf "$work"
  mkdir -p "$work/new" "$work/fixtures" "$work/merged" "$corpus" "$findings"
  "$top/fuzz/seed-corpus" "$name" "$work/fixtures"

  echo "-- $name: $minutes min on $workers worker(s), $mode mode, $flavour build"
  # New inputs go to the first directory; the kept corpus and the fixtures are read only.
  local -a run=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  # Each job writes its log as fuzz-<job>.log into the working directory.
  [ "$mode" = jobs ] && run=(-jobs="$workers" -workers="$workers")
  (cd "$work" && nice -n "$niceness" "${pin[@]}" "$fuzzer" "${run[@]}" \
    -max_total_time="$seconds" "${options[@]}" -artifact_prefix="$findings/" "$work/new" \
    "$corpus" "$work/fixtures") >"$work/fuzz.log" 2>&1 || true
  local slow_limit=10 option
  for option in "${options[@]}"; do
    [[ $option == -report_slow_units=* ]] && slow_limit=${option#*=}
  done
  recheck_slow_units "$binary" "$findings" "$slow_limit" "${options[@]}"
  local executions
  if [ "$mode" = jobs ]; then
    executions=$(executions_of "$work"/fuzz-*.log)
  else
    executions=$(executions_of "$work/fuzz.log")
  fi

  # The minimal corpus starts from the reproducers of mended findings (finding-*), which stay
  # whatever else is kept; the merge adds what gives coverage beyond them, smallest first. Inputs
  # above keep_bytes stay out: they are mostly the large reproducers changed a little, and the
  # fuzzer grows large inputs again from the small ones.
  find "$corpus" -maxdepth 1 -name 'finding-*' -exec cp {} "$work/merged/" \;
  find "$corpus" "$work/new" -maxdepth 1 -type f ! -name 'finding-*' -size +"$keep_bytes"c \
    -delete
  # The merge runs every input under the sanitizers: one that fails there is kept as a finding.
  # Another run of the same target may have removed the empty findings folder meanwhile, and a
  # merge that fails leaves the kept corpus as it was.
  mkdir -p "$findings"
  if ! nice -n "$niceness" "${pin[@]}" "$binary" -merge=1 "${options[@]}" \
    -artifact_prefix="$findings/" "$work/merged" "$corpus" "$work/new" >"$work/merge.log" 2>&1; then
    echo "scripts/fuzz.sh: the merge of $name failed ($work/merge.log); the kept corpus is unchanged" >&2
    return 1
  fi
  find "$corpus" -maxdepth 1 -type f -delete
  cp "$work/merged"/. "$corpus"/ -r

  "$binary" -runs=0 "${options[@]}" -artifact_prefix="$findings/" "$corpus" \
    >"$work/coverage.log" 2>&1
  local status files bytes
  status=$(grep -E 'INITED|DONE' "$work/coverage.log" | tail -n 1)
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(du -sb "$corpus" | cut -f1)
  local cov ft found
  cov=$(sed -E 's/.* cov: ([0-9]+).*/\1/' <<<"$status")
  ft=$(sed -E 's/.* ft: ([0-9]+).*/\1/' <<<"$status")
  found=$(find "$findings" -type f | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%Y-%m-%dT%H:%MZ)" \
    "$name" "$minutes" "$workers" "${executions:-0}" "$files" "$bytes" "$cov" "$ft" "$found" \
    "$flavour" >>"$top/fuzz/runs.tsv"
  echo "   ${executions:-0} executions; corpus $files inputs, $bytes bytes; cov $cov ft $ft;" \
    "$found finding(s) in fuzz/findings/$name"
  [ "$found" -gt 0 ] || rmdir "$findings"
  [ "$found" -eq 0 ]
}

if [ "$target" = all ]; then
  targets=()
  for binary in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$binary")"); done
else
  # A name that is not a built target would be run as nothing and recorded as a run.
  [ -x "$build/fuzz/$target" ] ||
    { echo "scripts/fuzz.sh: no fuzz target $target (the names in $build/fuzz/, e.g. mailscan_fuzz)" >&2; exit 2; }
  targets=("$target")
fi
failed=0
for name in "${targets[@]}"; do fuzz_one "$name" || failed=1; done
exit "$failed"
