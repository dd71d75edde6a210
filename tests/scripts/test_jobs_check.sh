#!/usr/bin/env bash
# Checks how many tests at a time scripts/test.sh gives ctest, for a table of processor counts
# and memory sizes, and that a machine whose /proc/meminfo is missing or has no MemTotal line
# still runs its tests (counted by processors alone) rather than stopping the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# The lines of test.sh that count the tests at a time, from the processor count to its echo.
block=$(sed -n '/^cores=\$(nproc)/,/^echo "== \$cores processors/p' "$root/scripts/test.sh")
if [ -z "$block" ]; then
  echo "scripts/test.sh: no job count found"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'MemTotal:       24000000 kB\nMemFree:         1000000 kB\n' > "$work/24g"
printf 'MemTotal:        2000000 kB\n' > "$work/2g"
printf 'MemTotal:         500000 kB\n' > "$work/halfg"
printf 'MemFree:         1000000 kB\n' > "$work/nototal"
: > "$work/empty"

# processors, meminfo file, tests at a time expected in the normal and in the sanitizer tree
cases=(
  "1 24g 4 2"
  "2 24g 8 4"
  "4 24g 8 8"
  "8 24g 8 8"
  "64 24g 15 15"
  "8 2g 1 1"
  "2 halfg 1 1"
  "4 missing 8 8"
  "4 nototal 8 8"
  "2 empty 8 4"
)
failures=0
for c in "${cases[@]}"; do
  read -r cores mem want asan <<< "$c"
  meminfo="$work/$mem"
  got=$(cd "$work" && bash -c "set -euo pipefail; nproc() { echo $cores; }; ${block//\/proc\/meminfo/$meminfo}
    echo \"jobs=\$jobs asan=\$asan_jobs\"" 2>&1) || true
  if ! grep -qx "jobs=$want asan=$asan" <<< "$got" || grep -q 'expression expected\|cannot open' <<< "$got"; then
    echo "FAIL: $cores processors, meminfo $mem: expected $want tests at a time ($asan in the sanitizer tree), got:"
    sed 's/^/    /' <<< "$got"
    failures=$((failures + 1))
  fi
done
echo "$(( ${#cases[@]} - failures )) passed, $failures failed"
[ "$failures" -eq 0 ]
