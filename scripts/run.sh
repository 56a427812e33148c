#!/usr/bin/env bash
# The run command: fennrake.exe against two simulated teams of three game
# clients (gamesim.exe's fishing scenario) under wine, on an Xvfb display of its
# own unless DISPLAY names one. The team slots are chosen and the start key
# pressed as a user does, so both teams fish; everything keeps running until
# interrupted (Ctrl+C).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
bash scripts/install-deps.sh

# The product, a 32-bit program, is always built.
cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
cmake --build build/win-i686 -j "$jobs" --target fennrake gamesim fr_e2e_probe
run_build=build/win-i686
# Machines that run no 32-bit user code run the x86-64 build of the same sources.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  cmake -S . -B build/win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/win-x86_64 -j "$jobs" --target fennrake gamesim fr_e2e_probe
  run_build=build/win-x86_64
fi
echo "fennrake.exe (the product, PE32): $root/build/win-i686/fennrake.exe"
if [ "$run_build" = build/win-i686 ]; then
  echo "Runs that product under wine."
else
  echo "This machine runs no 32-bit code: runs the x86-64 build of the same sources, $root/$run_build/fennrake.exe"
fi

work="$root/build/run"
mkdir -p "$work"
cp "$run_build/fennrake.exe" "$run_build/gamesim.exe" "$run_build/tests/fr_e2e_probe.exe" "$work/"

export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix-run}"
[ -n "${DISPLAY:-}" ] && export FR_DISPLAY="$DISPLAY"
export FR_RUN_DIR="$work"
export FR_ROOT="$root"
exec bash scripts/with-wine.sh bash -c '
  cd "$FR_RUN_DIR"
  "$FR_ROOT/scripts/wine-run.sh" gamesim.exe --scenario fishing --teams 3,3 --maps 9,5 --state marks \
    --lifetime-ms 86400000 --journal gamesim-journal.txt --control gamesim-control.txt &
  sleep 3
  "$FR_ROOT/scripts/wine-run.sh" fennrake.exe &
  # Team 1 in slots 1-3 (its leader in slot 1), team 2 in slots 6-8; then F11.
  bash "$FR_ROOT/scripts/choose-slots-and-start.sh" "$FR_RUN_DIR/fr_e2e_probe.exe" \
    1=张三 2=李四 3=王五 6=赵六 7=孙七 8=周八 || echo "Choosing the team slots failed; choose them by hand."
  echo "Running on display $DISPLAY: gamesim.exe (two teams of three) and fennrake.exe, both teams fishing"
  echo "(working directory $FR_RUN_DIR, gamesim'"'"'s journal gamesim-journal.txt)."
  echo "Stop the automation: DISPLAY=$DISPLAY xdotool key End   (F11 starts it again; the focus is on a wine window)"
  echo "Screenshot: DISPLAY=$DISPLAY import -window root screenshot.png"
  echo "Press Ctrl+C to end everything."
  wait'
