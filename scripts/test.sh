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
step "thread-local check"
bash scripts/check-thread-locals.sh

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
# A seeded session run twice, the second time with every core kept busy, must
# be the same session: alone, since it loads the machine itself.
step "release-build replay: one seed, the same session on an idle and on a busy machine"
timeout 900 build/native-release/bench/fr_release_replay
# The three long runs of the release build run side by side (each on its own
# fake clock); their output is shown in order once all have ended. Each has a
# time limit, so a run that no longer ends fails instead of holding CI; a
# failing one prints its seed and the command that replays it.
step "release-build runs: two-hour fishing sessions, a thousand stops with faults, a soak of 80 simulated minutes"
long_runs="$(mktemp -d)"
timeout 1800 build/native-release/bench/fr_release_session >"$long_runs/session.log" 2>&1 &
session_pid=$!
timeout 1800 build/native-release/bench/fr_release_stops >"$long_runs/stops.log" 2>&1 &
stops_pid=$!
# Eight hours by hand: run it without FR_SOAK_MINUTES.
FR_SOAK_MINUTES=80 timeout 1800 build/native-release/bench/fr_release_soak >"$long_runs/soak.log" 2>&1 &
soak_pid=$!
long_failed=0
for run in session:$session_pid stops:$stops_pid soak:$soak_pid; do
  if ! wait "${run#*:}"; then long_failed=1; echo "*** ${run%%:*} failed"; fi
  echo "--- ${run%%:*}"; cat "$long_runs/${run%%:*}.log"
done
rm -rf "$long_runs"
[ "$long_failed" = 0 ]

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
