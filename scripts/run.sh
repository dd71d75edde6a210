#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds what the program needs and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# What a first start builds: the program (with its language libraries, its web module and the
# sample definitions beside it) and the simulated device of the try-it road; no test program.
# scripts/test.sh builds everything.
program_targets=(brelvano brelvano-devsim)
bash "$root/scripts/setup.sh"
BRELVANO_BUILD_TARGETS="${program_targets[*]}" bash "$root/scripts/build.sh" build
exec "$root/build/src/brelvano" "$@"
