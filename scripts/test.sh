#!/usr/bin/env bash
# Sets everything up, builds the normal and the sanitizer (address, undefined) trees
# and runs every test in both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
# new_delete_type_mismatch=0: the web engine's own library trips it (not the program).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Twice as many tests as processors, up to 8: a test waits for part of its time (real-time
# deadlines, the simulated device's turn, its X server), and with one test a processor that time
# stays idle on a small machine. 8 at a time is what an 8-processor machine has long run; more was
# never measured. Capped by memory too: a sanitizer test program takes up to 0.8 GiB at its peak,
# counted as 1.5 GiB a test for the X servers and the web engine's helpers (bench/ci_times.md).
cores=$(nproc)
jobs=$((2 * cores))
[ "$jobs" -gt 8 ] && jobs=8
[ "$jobs" -lt "$cores" ] && jobs=$cores
# A machine that does not tell its memory (no /proc/meminfo, no MemTotal line) is counted by its
# processors alone.
mem_jobs=$(awk '/^MemTotal:/ { n = int($2 / (1.5 * 1048576)); print (n < 1 ? 1 : n) }' /proc/meminfo 2>/dev/null) || mem_jobs=
[ -n "$mem_jobs" ] && [ "$mem_jobs" -lt "$jobs" ] && jobs=$mem_jobs
echo "== $cores processors: $jobs tests at a time"

# Runs every test of a tree, several at a time. A test that fails then is run again alone: a
# fault fails again and fails the run; a test that passes alone only lost a race with a loaded
# machine, and is named at the end so it is looked into.
retried=()
run_tests() {
  local dir="$1"
  if (cd "$root/$dir" && ctest --output-on-failure -j "$jobs"); then return 0; fi
  local failed
  failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$root/$dir/Testing/Temporary/LastTestsFailed.log" | tr '\n' ' ')
  echo "== $dir: running the failed tests again, one at a time: $failed"
  (cd "$root/$dir" && ctest --output-on-failure --rerun-failed -j 1) || return 1
  retried+=("$dir: $failed")
}

status=0
echo "== normal build"
bash "$root/scripts/build.sh" build
run_tests build || status=1

echo "== sanitizer build (address, undefined)"
bash "$root/scripts/build.sh" build-asan -DBRELVANO_SANITIZE=ON
run_tests build-asan || status=1

if [ ${#retried[@]} -gt 0 ]; then
  echo "== passed only when run again alone (timing under load; look into them):"
  printf '   %s\n' "${retried[@]}"
fi

exit $status
