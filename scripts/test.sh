#!/usr/bin/env bash
# The test command: installs what is missing, builds every configuration and
# runs every test, native (with AddressSanitizer and UBSan) and under wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/install-deps.sh

step() { printf '\n=== %s\n' "$*"; }

step "layering check"
bash scripts/check-layers.sh

step "native build (ASan + UBSan)"
cmake -S . -B build/native-asan -DCMAKE_BUILD_TYPE=Debug -DFENNRAKE_SANITIZE=ON -DFENNRAKE_WERROR=ON \
  -DFENNRAKE_BENCHMARKS=OFF >/dev/null
cmake --build build/native-asan -j "$jobs"
step "native tests"
(cd build/native-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

step "fuzzing, 10 s per harness"
bash scripts/fuzz.sh 10

step "native release build (benchmarks)"
cmake -S . -B build/native-release -DCMAKE_BUILD_TYPE=Release -DFENNRAKE_TESTS=OFF -DFENNRAKE_WERROR=ON >/dev/null
cmake --build build/native-release -j "$jobs"
step "two-hour fishing sessions with interruptions (release build)"
build/native-release/bench/fr_release_session
step "a thousand stops at random moments, faults of the game and the desktop (release build)"
build/native-release/bench/fr_release_stops
step "a soak of six windows, 80 simulated minutes (release build; eight hours by hand without FR_SOAK_MINUTES)"
FR_SOAK_MINUTES=80 build/native-release/bench/fr_release_soak

step "win32 build (i686, the product)"
cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DFENNRAKE_WERROR=ON >/dev/null
cmake --build build/win-i686 -j "$jobs"
bash scripts/check-pe.sh build/win-i686/fennrake.exe

# This kind of machine may run no 32-bit user code at all (the kernel refuses
# i386 programs, so wine32 cannot start). The Win32 tests then run from an
# x86-64 build of the same sources under wine64.
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  wine_build=build/win-i686
else
  step "win32 build (x86-64, for wine64: this machine runs no 32-bit code)"
  cmake -S . -B build/win-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DFENNRAKE_WERROR=ON >/dev/null
  cmake --build build/win-x86_64 -j "$jobs"
  wine_build=build/win-x86_64
fi

step "win32 tests under wine ($wine_build)"
bash scripts/with-wine.sh bash -c "cd '$wine_build' && ctest --output-on-failure"

# The shell's end-to-end test saved the main window and the hotkey window as
# seen on the wine desktop; keep them as PNG files for people to look at.
for shot in "$wine_build"/e2e-shell/*.bmp; do
  [ -e "$shot" ] || continue
  convert "$shot" "${shot%.bmp}.png"
  echo "screenshot: $shot -> ${shot%.bmp}.png"
done
