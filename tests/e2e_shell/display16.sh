#!/usr/bin/env bash
# Runs the display-check test of the shell on an Xvfb display of 16 bits per
# pixel with a wine session of its own (WINEPREFIX comes from ctest).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$1"
unset FR_DISPLAY
export FR_XVFB_DEPTH=16
exec timeout 240 bash "$root/scripts/with-wine.sh" bash "$root/scripts/wine-run.sh" "$exe" \
  --gtest_filter='*SixteenBits*'
