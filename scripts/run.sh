#!/usr/bin/env bash
# The run command: builds fennrake.exe and tells where it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build/win-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win-i686 -j "$(nproc)" --target fennrake
echo "fennrake.exe: $root/build/win-i686/fennrake.exe"
