#!/usr/bin/env bash
# Runs gamesim.exe's "world" scenario with two game windows (map 5 and map 1)
# and the world end-to-end program against it, inside the caller's wine
# session (scripts/with-wine.sh).
#   e2e_world.sh GAMESIM_EXE E2E_EXE
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
gamesim="$1"
e2e="$2"
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

timeout 110 "$root/scripts/wine-run.sh" "$gamesim" --count 2 --scenario world --journal journal.txt \
  --lifetime-ms 100000 >gamesim.out 2>&1 &
sim_pid=$!

rc=0
timeout 90 "$root/scripts/wine-run.sh" "$e2e" journal.txt || rc=$?
for _ in $(seq 1 50); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
if [ "$rc" != 0 ]; then echo "--- gamesim output"; cat gamesim.out || true; fi
exit "$rc"
