#!/usr/bin/env bash
# Checks scripts/check-session-boundary.sh on a small tree of its own: a session file may include
# the session's and the platform layer's headers and the standard ones; a header of the window
# fails the check however the include names it (quotes or angle brackets, a path through "..").
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/src/session" "$work/src/platform" "$work/src/gui/dlg"
cp "$root/scripts/check-session-boundary.sh" "$work/scripts/"
touch "$work/src/session/replyfields.h" "$work/src/platform/codepage.h" "$work/src/gui/dlg/guibase.h"
failures=0
# name|the include line in a session file|0: the check passes, 1: it fails
cases=(
  'a session header|#include "session/replyfields.h"|0'
  'a header beside it|#include "replyfields.h"|0'
  'a platform header|#include "platform/codepage.h"|0'
  'a standard header|#include <string>|0'
  'a window header|#include "gui/dlg/guibase.h"|1'
  'a window header in angle brackets|#include <gui/dlg/guibase.h>|1'
  'a window header spaced|  #  include   <gui/dlg/guibase.h>|1'
  'a window header from the session folder up|#include "../gui/dlg/guibase.h"|1'
  'a window header through the session folder|#include "session/../gui/dlg/guibase.h"|1'
  'a window header through the platform folder|#include <platform/../gui/dlg/guibase.h>|1'
)
for c in "${cases[@]}"; do
  IFS='|' read -r name line want <<< "$c"
  printf '%s\n' "$line" > "$work/src/session/a.cpp"
  got=0
  bash "$work/scripts/check-session-boundary.sh" > "$work/out" 2>&1 || got=1
  if [ "$got" != "$want" ]; then
    echo "$name ($line): the check gave $got, wanted $want"
    cat "$work/out"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "all cases hold"
exit "$failures"
