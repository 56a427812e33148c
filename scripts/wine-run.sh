#!/usr/bin/env bash
# Runs a Windows program under wine with the project's settings: GBK as the
# ANSI code page, no debug noise, and the wine loader that matches the program
# (64-bit programs go to wine64 directly). WINEPREFIX and DISPLAY come from
# scripts/wine-env.sh.
set -euo pipefail
exe="$1"
export LC_ALL=zh_CN.UTF-8
export WINEDEBUG="${WINEDEBUG:--all}"
# PE "machine" field: 0x8664 for x86-64, 0x14c for i386.
pe_offset=$(od -An -t u4 -j 60 -N 4 "$exe" | tr -d ' ')
machine=$(od -An -t x2 -j $((pe_offset + 4)) -N 2 "$exe" | tr -d ' ')
if [ "$machine" = "8664" ] && [ -x /usr/lib/wine/wine64 ]; then
  exec /usr/lib/wine/wine64 "$@"
fi
exec wine "$@"
