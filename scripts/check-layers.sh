#!/usr/bin/env bash
# Keeps the floors of the house: each directory includes only itself and the
# floors below it.
#   platform/  <- game/ <- automation/ <- shell/ <- app/
# The simulator (sim/) is a witness of its own: it includes platform/ and
# itself, and of game/ only the reader of the embedded data the game draws
# (pictures, strips, map signatures), never the program's positions, colours
# or rules. tests/, bench/ and fuzz/ may include anything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

allowed() {  # allowed DIR INCLUDED-PATH
  local dir="$1" inc="$2"
  case "$dir" in
    platform) [[ "$inc" == platform/* ]] ;;
    game) [[ "$inc" == platform/* || "$inc" == game/* ]] ;;
    automation) [[ "$inc" == platform/* || "$inc" == game/* || "$inc" == automation/* ]] ;;
    shell) [[ "$inc" == platform/* || "$inc" == game/* || "$inc" == automation/* || "$inc" == shell/* ]] ;;
    app) [[ "$inc" != sim/* && "$inc" != tests/* ]] ;;
    sim) [[ "$inc" == platform/* || "$inc" == sim/* || "$inc" == game/embedded_data.h ]] ;;
    *) true ;;
  esac
}

bad=0
while IFS= read -r file; do
  dir="${file%%/*}"
  while IFS= read -r line; do
    inc="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")"
    # Only the project's own headers: a quoted path with a directory.
    [[ "$inc" == */* ]] || continue
    if ! allowed "$dir" "$inc"; then
      echo "layering: $file includes \"$inc\"" >&2
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(git ls-files -co --exclude-standard -- 'platform/*' 'game/*' 'automation/*' 'shell/*' 'app/*' 'sim/*' |
         grep -E '\.(h|cpp)$')

if [ "$bad" != 0 ]; then
  echo "layering check failed: see docs/architecture.md for the floors" >&2
  exit 1
fi
echo "layering: every include keeps to its floor"
