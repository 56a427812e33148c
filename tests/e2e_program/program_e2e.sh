#!/usr/bin/env bash
# fennrake.exe end to end as a user runs it: gamesim.exe's game windows, the
# team slots chosen with the mouse and the hotkeys pressed as real X keys,
# judged from outside (the probe, gamesim's journal, wine's trace of the
# program's sound calls). Each case runs in a wine session of its own (its own
# display and server; the prefix comes from ctest), since it changes the
# prefix's sound settings and the hotkeys are global.
#   program_e2e.sh CASE FENNRAKE_EXE GAMESIM_EXE PROBE_EXE
# CASE: refusals | exit | fishing | selling
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "${FR_PROGRAM_SESSION:-}" != 1 ]; then
  unset FR_DISPLAY
  export FR_PROGRAM_SESSION=1
  exec bash "$root/scripts/with-wine.sh" bash "$0" "$@"
fi
case_name="$1"
fennrake_exe="$(realpath "$2")"
gamesim_exe="$(realpath "$3")"
probe_exe="$(realpath "$4")"
work="${FR_E2E_WORK:-$(mktemp -d)}"
mkdir -p "$work"
# shellcheck source=tests/e2e_program/lib.sh
source "$root/tests/e2e_program/lib.sh"
trap stop_processes EXIT

# The line of the game window whose title holds NAME.
game_line() { games | grep -F "$1"; }
window_untouched() {  # enabled and not topmost
  local line
  line="$(game_line "$1")"
  [ -n "$line" ] && echo "$line" | awk '{ exit !($2 == 1 && $3 == 0) }'
}

case_refusals() {
  new_run_dir refusals
  # One window with its fishing panel showing (it passes the window checks),
  # one on no start map, and one a pixel too wide.
  start_gamesim journal-panel.txt --count 1 --names 张三 --scenario recognition --lifetime-ms 300000
  start_gamesim journal-plain.txt --count 1 --names 李四 --scenario plain --lifetime-ms 300000
  (exec bash "$root/scripts/wine-run.sh" "$probe_exe" game-window 钱九 641 480 300000) &
  sim_pids+=("$!")
  wait_for_games 3 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }

  choose_slots --no-start 1=钱九 || fail "slot 1 not chosen"
  press F11
  box_says "信息：" "游戏窗口必须为经典版默认大小640*480，请调整好再启动。"
  check "the window of 641 x 480 is not touched" window_untouched 钱九

  choose_slots --no-start 1=李四 || fail "slot 1 not chosen"
  local name
  name="$(probe slot-chosen 1)"
  press F11
  box_says "信息：" "错误游戏角色【$name】\\r\\n钓鱼启动地点（长寿村 傲来国）\\r\\n卖鱼启动地点（长安城）"
  check "the window on no start map is enabled again" bash -c '[ "$(echo "$0" | awk "{print \$2}")" = 1 ]' \
    "$(game_line 李四)"

  # Slot 1 emptied, the fit window as a member only.
  choose_slots --no-start 1= 2=张三 || fail "slots not chosen"
  press F11
  box_says "信息：" "至少应该在[设置队长]那里设置1个队长，组好队伍再启动。"
  check "no slot was disabled" bash -c '[ "$(bash "$0" "$1" slot-enabled 2 | tr -d "\r")" = 1 ]' \
    "$root/scripts/wine-run.sh" "$probe_exe"
  [ "$(beeps)" = 0 ] || fail "a refused start beeped $(beeps) times"
  [ "$(sound_starts)" = 0 ] || fail "a refused start played a sound"

  # Nothing was started: the stop beeps not, and hands every window back.
  press End
  wait_until 5000 all_released any-chat || { fail "the stop left a window disabled or topmost"; games >&2; }
  sleep 0.5
  [ "$(beeps)" = 0 ] || fail "a stop without workers beeped"
}

case_exit() {
  new_run_dir exit
  start_gamesim journal.txt --count 3 --scenario recognition --lifetime-ms 300000
  wait_for_games 3 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  choose_slots 1=张三 2=李四 3=王五 || fail "slots not chosen"
  wait_until 20000 all_driven || fail "the workers did not take their windows"
  sleep 3
  [ "$(beeps)" = 3 ] || fail "three starts beeped $(beeps) times"

  # The close box asks; OK ends the program with every worker.
  probe close
  box_says "*" "您确认要退出【Korvane】程序吗？"
  local rc=0 t0
  t0="$(now_ms)"
  while kill -0 "$fr_pid" 2>/dev/null && [ $(($(now_ms) - t0)) -lt 10000 ]; do sleep 0.1; done
  if kill -0 "$fr_pid" 2>/dev/null; then
    fail "fennrake.exe still runs 10 s after the confirmed exit"
  else
    wait "$fr_pid" || rc=$?
    fr_pid=""
    [ "$rc" = 0 ] || fail "fennrake.exe exited with $rc"
  fi
  # The exit leaves the chat windows as they are.
  check "the game windows are released" all_released any-chat
  check "no key or button is held" no_input_held
  [ "$(beeps)" = 4 ] || fail "the exit's stop beeped $(($(beeps) - 3)) times"
  check "the settings were saved" grep -qF "$(echo '[钓鱼]' | iconv -f UTF-8 -t GBK)" "$run/配置.ini"
}

"case_$case_name"
stop_processes
if [ "$failures" != 0 ]; then
  echo "--- $case_name: $failures failures; run directory $run" >&2
  exit 1
fi
echo "$case_name: passed"
