#!/usr/bin/env bash
# Checks that the product is a 32-bit GUI program importing only the system
# DLLs it is known to need; a new import is a decision, not an accident.
set -euo pipefail
exe="$1"
desc="$(file -b "$exe")"
case "$desc" in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) echo "check-pe: $exe is not a PE32 i386 GUI program: $desc" >&2; exit 1 ;;
esac
allowed='^(GDI32|KERNEL32|MSVCRT|SHELL32|USER32|VERSION|WINMM|WS2_32)\.DLL$'
bad=0
while read -r dll; do
  if ! echo "$dll" | tr '[:lower:]' '[:upper:]' | grep -Eq "$allowed"; then
    echo "check-pe: $exe imports $dll" >&2
    bad=1
  fi
done < <(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p')
[ "$bad" = 0 ] && echo "check-pe: $exe: $desc; imports: $(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
exit "$bad"
