#!/usr/bin/env bash
# Checks that the first start (scripts/run.sh) builds no test program, benchmark or fuzz replayer:
# every build step the targets of run.sh need, as the build tree's ninja lists them, makes a part
# of the program or of the simulated device.
#   check-run-targets.sh <build tree>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$1"
line=$(grep -E '^program_targets=\(' "$root/scripts/run.sh") || { echo "FAIL: run.sh names no program_targets"; exit 1; }
read -r -a targets <<<"$(sed -E 's/^program_targets=\((.*)\)$/\1/' <<<"$line")"
[ ${#targets[@]} -gt 0 ] || { echo "FAIL: run.sh's program_targets is empty"; exit 1; }
command -v ninja >/dev/null || { echo "SKIP: ninja is not installed"; exit 77; }
[ -f "$tree/build.ninja" ] || { echo "SKIP: $tree is no ninja build tree"; exit 77; }
steps=$(ninja -C "$tree" -t commands "${targets[@]}") || { echo "FAIL: ninja does not know ${targets[*]}"; exit 1; }
# Whatever a step writes or compiles under tests/, bench/ or a fuzz folder is a test's.
stray=$(grep -oE -- '(-o|-c) [^ ]*(tests|bench|fuzz)/[^ ]*' <<<"$steps" || true)
if [ -n "$stray" ]; then
  echo "FAIL: the first start (${targets[*]}) builds test parts:"
  echo "$stray" | head -n 20
  exit 1
fi
# The program itself is among them.
grep -qE -- '-o [^ ]*src/brelvano( |$)' <<<"$steps" || { echo "FAIL: the first start does not link the program"; exit 1; }
echo "OK: ${targets[*]}: $(wc -l <<<"$steps") build steps, none of a test"
