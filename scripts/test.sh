#!/usr/bin/env bash
# Sets everything up, builds the normal and the sanitizer (address, undefined) trees
# and runs every test in both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
# new_delete_type_mismatch=0: the web engine's own library trips it (not the program).
# malloc_context_size and quarantine_size_mb: every allocation and release records its call stack
# (30 frames by default) and released memory waits in a 256 MiB quarantine before it is used
# again; the toolkit allocates at every paint and event (5 frames and 16 MiB took an eighth off a
# device suite's processor time, bench/ci_times.md). 10 frames still name the program's own caller,
# and a use after release is still caught until 32 MiB more have been released.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0:malloc_context_size=10:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The normal tree runs four times as many tests as processors, up to 8: its tests wait for most
# of their time (real-time deadlines, the manual clock's pace, the simulated device's turn, their
# X server), which leaves a processor idle; on 2 processors 8 at a time ran them in half the time
# 4 at a time took. The sanitizer tree's tests keep the processors busy themselves: twice as many
# as processors, up to 8 (more at a time only made them slower, bench/ci_times.md). 8 at a time is
# what an 8-processor machine has long run; more was never measured. Capped by memory too: a
# sanitizer test program takes up to 0.8 GiB at its peak, counted as 1.5 GiB a test for the X
# servers and the web engine's helpers.
cores=$(nproc)
cap_jobs() {
  local n="$1"
  [ "$n" -gt 8 ] && n=8
  [ "$n" -lt "$cores" ] && n=$cores
  [ -n "$mem_jobs" ] && [ "$mem_jobs" -lt "$n" ] && n=$mem_jobs
  echo "$n"
}
# A machine that does not tell its memory (no /proc/meminfo, no MemTotal line) is counted by its
# processors alone.
mem_jobs=$(awk '/^MemTotal:/ { n = int($2 / (1.5 * 1048576)); print (n < 1 ? 1 : n) }' /proc/meminfo 2>/dev/null) || mem_jobs=
jobs=$(cap_jobs $((4 * cores)))
asan_jobs=$(cap_jobs $((2 * cores)))
echo "== $cores processors: $jobs tests at a time ($asan_jobs in the sanitizer tree)"

# Runs every test of a tree, several at a time. A test that fails then is run again alone: a
# fault fails again and fails the run; a test that passes alone only lost a race with a loaded
# machine, and is named at the end so it is looked into.
retried_list=$(mktemp)
trap 'rm -f "$retried_list"' EXIT
run_tests() {
  local dir="$1" n="$2"
  if (cd "$root/$dir" && ctest --output-on-failure -j "$n"); then return 0; fi
  local failed
  failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$root/$dir/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ')
  echo "== $dir: running the failed tests again, one at a time: $failed"
  (cd "$root/$dir" && ctest --output-on-failure --rerun-failed -j 1) || return 1
  echo "$dir: $failed" >>"$retried_list"
}

status=0
echo "== normal build"
bash "$root/scripts/build.sh" build

run_tests build "$jobs" || status=1

# The sanitizer tree builds after the normal tree's tests, not beside them: its build takes both
# processors whole, and the tests' real-time waits (the map page's load above all) then lost their
# races; together they took longer than one after the other (bench/ci_times.md).
echo "== sanitizer build (address, undefined)"
bash "$root/scripts/build.sh" build-asan -DBRELVANO_SANITIZE=ON

echo "== sanitizer tests"
run_tests build-asan "$asan_jobs" || status=1

if [ -s "$retried_list" ]; then
  echo "== passed only when run again alone (timing under load; look into them):"
  sed 's/^/   /' "$retried_list"
fi

exit $status
