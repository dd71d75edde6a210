#!/usr/bin/env bash
# Fails when the device session (src/session/) includes anything of the program but itself and the
# platform layer: the session knows nothing of the window, its pages or its dialogs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
hits=$(cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src/session \
  | grep -vE '#[[:space:]]*include[[:space:]]*"(session|platform)/' || true)
if [ -n "$hits" ]; then
  echo "the session includes code of the window or the program:"
  echo "$hits"
  exit 1
fi
echo "session boundary: 0 violations"
