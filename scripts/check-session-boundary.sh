#!/usr/bin/env bash
# Fails when the device session (src/session/) includes anything of the program but itself and the
# platform layer: the session knows nothing of the window, its pages or its dialogs. Every include,
# in quotes or angle brackets, is resolved as the compiler would (beside the file, then src/), the
# ".." in its path included; one that lands in src/ outside session/ and platform/ is a violation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
src="$root/src"
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]*)[">]'
[ -d "$src/session" ] || { echo "no session folder: $src/session"; exit 1; }
# The path with its "." and ".." folded, without starting a program (this runs once an include).
fold() {
  local IFS=/ part
  local -a out=()
  for part in $1; do
    case "$part" in
      "" | .) ;;
      ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  folded="/${out[*]}"
}
hits=""
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  n="${rest%%:*}"
  line="${rest#*:}"
  [[ "$line" =~ $pattern ]] || continue
  kind="${BASH_REMATCH[1]}"
  name="${BASH_REMATCH[2]}"
  target=""
  if [ "$kind" = '"' ] && [ -e "${file%/*}/$name" ]; then
    fold "${file%/*}/$name" && target="$folded"
  elif [ -e "$src/$name" ]; then
    fold "$src/$name" && target="$folded"
  elif [ "$kind" = '"' ]; then
    target="?"  # a quoted include of nothing in the program: not the session's own
  fi
  case "$target" in
    "" | "$src/session/"* | "$src/platform/"*) ;;
    *) hits+="${file#"$root"/}:$n:$line"$'\n' ;;
  esac
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$src/session" | sort -t: -k1,1 -k2,2n)
if [ -n "$hits" ]; then
  echo "the session includes code of the window or the program:"
  printf '%s' "$hits"
  exit 1
fi
echo "session boundary: 0 violations"
