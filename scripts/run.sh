#!/usr/bin/env bash
# The run command: fennrake.exe against simulated game clients (gamesim.exe)
# under wine, on an Xvfb display of its own unless DISPLAY names one. Both keep
# running until interrupted (Ctrl+C).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
bash scripts/install-deps.sh

# The product, a 32-bit program, is always built.
cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
cmake --build build/win-i686 -j "$jobs" --target fennrake gamesim
run_build=build/win-i686
# Machines that run no 32-bit user code run the x86-64 build of the same sources.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  cmake -S . -B build/win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/win-x86_64 -j "$jobs" --target fennrake gamesim
  run_build=build/win-x86_64
fi
echo "fennrake.exe (the product, PE32): $root/build/win-i686/fennrake.exe"

work="$root/build/run"
mkdir -p "$work"
cp "$run_build/fennrake.exe" "$run_build/gamesim.exe" "$work/"

export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix-run}"
[ -n "${DISPLAY:-}" ] && export FR_DISPLAY="$DISPLAY"
export FR_RUN_DIR="$work"
exec bash scripts/with-wine.sh bash -c '
  cd "$FR_RUN_DIR"
  "'"$root"'/scripts/wine-run.sh" gamesim.exe --count 3 --lifetime-ms 86400000 --journal gamesim-journal.txt &
  sleep 3
  "'"$root"'/scripts/wine-run.sh" fennrake.exe &
  echo "Running on display $DISPLAY: gamesim.exe (3 game windows) and fennrake.exe (working directory $FR_RUN_DIR)."
  echo "Screenshot: DISPLAY=$DISPLAY import -window root screenshot.png"
  echo "Press Ctrl+C to stop."
  wait'
