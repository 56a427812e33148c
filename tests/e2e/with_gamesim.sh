#!/usr/bin/env bash
# Runs gamesim.exe in the background with the given options and an end-to-end
# program against it (given the journal's path), inside the caller's wine
# session (WINEPREFIX and DISPLAY set, as scripts/with-wine.sh does).
#   with_gamesim.sh GAMESIM_EXE E2E_EXE [GAMESIM OPTIONS...]
# FR_E2E_SECONDS: how long the program may run (90 s unless set); gamesim
# lives 10 s longer.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
gamesim="$1"
e2e="$2"
shift 2
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

budget="${FR_E2E_SECONDS:-90}"
timeout $((budget + 20)) "$root/scripts/wine-run.sh" "$gamesim" "$@" --journal journal.txt \
  --lifetime-ms $(((budget + 10) * 1000)) \
  >gamesim.out 2>&1 &
sim_pid=$!

rc=0
timeout "$budget" "$root/scripts/wine-run.sh" "$e2e" journal.txt || rc=$?

# The program closed the game windows; gamesim ends by itself.
for _ in $(seq 1 50); do kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.1; done
if [ "$rc" != 0 ]; then
  echo "--- gamesim output"; cat gamesim.out || true
  echo "--- journal (last 40 lines)"; tail -n 40 journal.txt || true
fi
exit "$rc"
