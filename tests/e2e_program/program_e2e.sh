#!/usr/bin/env bash
# fennrake.exe end to end as a user runs it: gamesim.exe's game windows, the
# team slots chosen with the mouse and the hotkeys pressed as real X keys,
# judged from outside (the probe, gamesim's journal, wine's trace of the
# program's sound calls). Each case runs in a wine session of its own (its own
# display and server; the prefix comes from ctest), since it changes the
# prefix's sound settings and the hotkeys are global.
#   program_e2e.sh CASE FENNRAKE_EXE GAMESIM_EXE PROBE_EXE
# CASE: refusals | exit | fishing | refused | selling | hotkeys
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
prepare_prefix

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
  start_gamesim journal.txt --scenario fishing --teams 3 --state panel --lifetime-ms 300000
  wait_for_games 3 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  choose_slots 1=张三 2=李四 3=王五 || fail "slots not chosen"
  wait_until 20000 all_driven || fail "the workers did not take their windows"
  sleep 3
  beeps_reach 3 || fail "three starts beeped $(beeps) times"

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

# --- Two teams fishing --------------------------------------------------------------

control() { echo "$1" >>"$run/control.txt"; }

# The journal's fishing events of the lines 1..N (all when N is not given).
journal_upto() { head -n "${1:-999999999}" "$run/journal.txt"; }

# Judges the rounds of the journal's first N lines (from line FROM on, the
# first unless given), window by window: enough rounds started, none of their
# expectations missed, no fish escaped, in WINDOWS windows (six unless given).
judge_rounds() {
  local n="$1" min_rounds="$2" from="${3:-1}" windows="${4:-6}"
  journal_upto "$n" | tail -n +"$from" | awk -v min="$min_rounds" -v want="$windows" '
    /^hwnd=[0-9]+ fishing / {
      w = $1; windows[w] = 1
      if ($0 ~ / round over/) over[w]++
      else if ($0 ~ / round [0-9]/) started[w]++  # "round N KIND"; not "waits for the round under way"
      if ($0 ~ / missed/) missed[w]++
      if ($0 ~ / escaped/) escaped[w]++
      if ($0 ~ / reached after /) answered[w]++
    }
    END {
      bad = 0; count = 0
      for (w in windows) {
        count++
        printf "%s: %d rounds started, %d over, %d answers in time, %d missed, %d escaped\n",
               w, started[w], over[w], answered[w], missed[w], escaped[w]
        if (started[w] < min || missed[w] > 0 || escaped[w] > 0) bad = 1
        total += started[w]; totalMissed += missed[w]; totalAnswered += answered[w]
      }
      printf "all windows: %d rounds, %d answers in time, %d missed (%.2f%% in time and right)\n",
             total, totalAnswered, totalMissed,
             (totalAnswered + totalMissed > 0 ? 100 * totalAnswered / (totalAnswered + totalMissed) : 0)
      exit bad || count != want
    }'
}


# True when every one of the N windows (six unless given) has started a round.
all_fishing() {
  [ "$(grep -o '^hwnd=[0-9]* fishing .* round [0-9]' "$run/journal.txt" | awk '{ print $1 }' | sort -u | wc -l)" \
    -ge "${1:-6}" ]
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$fr_pid/stat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$fr_pid/status"; }

# The game draws its cursor where the mouse last was, and a stop leaves it
# where the worker last steered it, which may be on the fishing panel's icon.
# A window that shows neither the icon nor the team's marks is refused, so the
# user's mouse passes over every game window's lower part before a start.
rest_game_cursors() {
  local h e t l top r b rest
  while read -r h e t l top r b rest; do
    xdotool mousemove "$((l + 320))" "$((top + 460))"
    sleep 0.1
  done < <(games)
}

case_fishing() {
  local seconds="${FR_FISHING_SECONDS:-300}" stops="${FR_STOPS:-20}"
  new_run_dir fishing
  # The bear may have the 河蟹 (its fish 3); every other fish of every buyer is not ticked.
  local fish
  fish="$(printf '\001%.0s' $(seq 1 40))"
  fish="${fish:0:2}"$'\002'"${fish:3}"
  settings_file "[钓鱼]" "鱼=$fish" "报警=0" "闪光鱼=0" "NPC=0" "模拟=0" "异常=假" "超快拉竿=假"
  : >"$run/control.txt"
  start_gamesim journal.txt --scenario fishing --teams 3,3 --maps 9,5 --state "${FR_FISHING_STATE:-marks}" \
    --seed 7 --control control.txt --lifetime-ms 3600000
  wait_for_games 6 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  sleep 2
  local idle_rss
  idle_rss="$(rss_kb)"
  check "the buyer's ticked fish was read from the settings" [ "$(probe fish-ticked 3)" = 1 ]

  choose_slots 1=张三 2=李四 3=王五 6=赵六 7=孙七 8=周八 || { fail "slots not chosen"; return; }
  wait_until 30000 all_driven || { fail "the workers did not take their windows"; games >&2; }
  # A window is placed before its worker's beep.
  beeps_reach 6 || fail "six starts beeped $(beeps) times"
  local t_start cpu0 t_fishing
  t_start="$(now_ms)"
  cpu0="$(cpu_ticks)"

  # Each team prepares (the leader's bag, the walk to the route NPC and back,
  # the members' dialogs) and opens its panels: every window fishes.
  if wait_until 240000 all_fishing; then
    t_fishing="$(now_ms)"
    echo "measured: from F11 to all six windows fishing $(((t_fishing - t_start) / 1000)) s"
  else
    fail "not every window fishes 240 s after F11"
    t_fishing="$(now_ms)"
  fi
  # The buyers come to a member of each team while they fish.
  sleep 15
  control "buyer 2 bear 3"
  control "buyer 5 steward 4"
  sleep 30
  # A reward box raises the alarm until it is answered.
  local starts_before
  starts_before="$(sound_starts)"
  control "rewardbox 3"
  sleep 2
  if grep -q '"rewardbox 3": unknown command' "$run/journal.txt"; then
    fail "gamesim raises no reward box"
  else
    wait_until 20000 bash -c '[ "$(grep -c ":Call winmm.waveOutWrite" "$0")" -gt "$1" ]' \
      "$run/trace.txt" "$starts_before" || fail "no alarm sound for the reward box"
    games | awk '$2 == 1 { found = 1 } END { exit !found }' || fail "no window enabled for the reward box"
    local stops_before
    stops_before="$(sound_stops)"
    control "answer-rewardbox 3"
    wait_until 20000 bash -c '[ "$(grep -c ":Call winmm.waveOutReset" "$0")" -gt "$1" ]' \
      "$run/trace.txt" "$stops_before" || fail "the alarm did not stop after the answer"
    wait_until 20000 all_driven || fail "the window was not disabled again after the answer"
  fi
  local left=$((seconds - ($(now_ms) - t_start) / 1000))
  [ "$left" -gt 0 ] && sleep "$left"

  local lines cpu1 t_end fishing_rss
  lines="$(wc -l <"$run/journal.txt")"
  cpu1="$(cpu_ticks)"
  t_end="$(now_ms)"
  fishing_rss="$(rss_kb)"
  # About eight rounds a window-minute; a third of that at least.
  judge_rounds "$lines" $(((t_end - t_fishing) / 60000 * 8 / 3)) || fail "rounds not answered in time and right"
  check "the bear's ticked 河蟹 was sold" bash -c 'grep -q "buyer 1 asks for fish 3" "$0" && grep -q " fish sold" "$0"' \
    "$run/journal.txt"
  check "the steward's unticked 草鱼 was declined" bash -c \
    'grep -q "buyer 4 asks for fish 4" "$0" && grep -q " buyer declined" "$0"' "$run/journal.txt"
  awk -v c=$((cpu1 - cpu0)) -v ms=$((t_end - t_start)) -v hz="$(getconf CLK_TCK)" -v idle="$idle_rss" \
    -v rss="$fishing_rss" 'BEGIN {
      printf "measured: fennrake.exe CPU %.2f%% of one core for six windows (%.2f%% a window); resident %d kB fishing, %d kB idle\n",
             100 * c / hz * 1000 / ms, 100 * c / hz * 1000 / ms / 6, rss, idle }'

  stop_and_check
  echo "measured: the stop hotkey's arrival to the stop beep after the last worker $last_beep_ms ms, to its return $last_stop_ms ms"

  # F11 starts again; End at random moments stops, each time checked.
  local k worst=0
  for k in $(seq 1 "$stops"); do
    local before
    before="$(beeps)"
    # A box the last run left (a worker's warning) is read and closed first.
    # A few at the most: more means the program no longer answers the probe.
    local closed=0
    while [ "$(probe boxes)" != 0 ]; do
      if [ "$closed" -ge 10 ]; then
        fail "before start $k the boxes did not go: $(probe boxes | tr '\n' ' ')"
        break 2
      fi
      closed=$((closed + 1))
      echo "closed before start $k: $(probe box 0 | tr '\n' ' ')"
      probe box-answer ok
      sleep 0.5
    done
    rest_game_cursors
    press F11
    # Six workers started, one beep each. (A worker may end by itself at
    # once, e.g. when a fishing result left open by the stop hides its
    # column: its window is then given back, so not all stay disabled.)
    if ! wait_until 30000 bash -c '[ "$(grep -c ":Call KERNEL32.Beep(0000022b,00000096)" "$0")" -ge "$1" ]' \
      "$run/trace.txt" $((before + 6)); then
      fail "start $k started $(($(beeps) - before)) workers: $(probe box 100 | tr '\n' ' ')"
      break
    fi
    beeps_reach $((before + 6)) || fail "start $k beeped $(($(beeps) - before)) times"
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.1f", 0.5 + r % 20 / 10 }')"
    stop_and_check
    [ "$last_stop_ms" -gt "$worst" ] && worst="$last_stop_ms"
  done
  echo "measured: $stops stops at random moments, the slowest returned $worst ms after the stop hotkey arrived"
}

# --- A window refused while the others fish -------------------------------------------

# True when at least N game windows are driven: disabled and topmost.
driven_at_least() { [ "$(games | awk '$2 == 0 && $3 == 1' | wc -l)" -ge "$1" ]; }

# Six windows fish; a seventh, a pixel too wide and kept by the user beside
# the tiles, is chosen too and F11 pressed again. Its refusal box comes up over
# it, not in the screen's middle where it would lie over the fishing windows
# tiled there, and while the box stays unanswered for a minute every one of
# the six catches its rounds, none missed.
case_refused() {
  local seconds="${FR_REFUSED_SECONDS:-60}"
  new_run_dir refused
  settings_file "[钓鱼]" "报警=0" "闪光鱼=0" "NPC=0" "模拟=0" "异常=假" "超快拉竿=假"
  start_gamesim journal.txt --scenario fishing --teams 3,3 --maps 9,5 --state panel --seed 5 --lifetime-ms 900000
  (exec bash "$root/scripts/wine-run.sh" "$probe_exe" game-window 钱九 641 480 900000 1940 120) &
  sim_pids+=("$!")
  wait_for_games 7 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  # Out of the tiles' way, where the user can still reach it once six windows are placed.
  probe main-move 1950 700 || fail "the main window was not moved"
  choose_slots 1=张三 2=李四 3=王五 6=赵六 7=孙七 8=周八 || { fail "slots not chosen"; return; }
  wait_until 30000 driven_at_least 6 || { fail "the workers did not take their windows"; games >&2; }
  beeps_reach 6 || fail "six starts beeped $(beeps) times"
  wait_until 120000 all_fishing 6 || { fail "not every window fishes 120 s after F11"; return; }

  choose_slots --no-start 4=钱九 || { fail "slot 4 not chosen"; return; }
  local hotkeys_before
  hotkeys_before="$(grep -c ':Call window proc .*msg=WM_HOTKEY,wp=00000001' "$run/trace.txt" || true)"
  wait_until 3000 no_alt_held || true
  press F11
  local got
  got="$(probe box 10000)" || { fail "no refusal box after F11"; return; }
  [ "$got" = "信息："$'\n'"游戏窗口必须为经典版默认大小640*480，请调整好再启动。" ] || fail "the box shows '$got'"
  [ "$(grep -c ':Call window proc .*msg=WM_HOTKEY,wp=00000001' "$run/trace.txt")" -gt "$hotkeys_before" ] ||
    fail "the box came without the start hotkey"
  local box window
  box="$(probe box-rect)"
  window="$(game_line 钱九 | awk '{ print $4, $5, $6, $7 }')"
  echo "the box at ($box), its window at ($window)"
  check "the box lies within its own window" awk -v b="$box" -v w="$window" 'BEGIN {
    split(b, x, " "); split(w, y, " ")
    exit !(x[1] >= y[1] && x[2] >= y[2] && x[3] <= y[3] && x[4] <= y[4]) }'
  check "the refused window is not touched" window_untouched 钱九
  [ "$(beeps)" = 6 ] || fail "the refused start beeped $(($(beeps) - 6)) times"

  local from to
  from="$(wc -l <"$run/journal.txt")"
  sleep "$seconds"
  to="$(wc -l <"$run/journal.txt")"
  # About eight rounds a window-minute; a third of that at least.
  judge_rounds "$to" $((seconds * 8 / 60 / 3)) "$from" 6 || fail "rounds missed while the box was up"
  check "the box is still up" [ "$(probe boxes)" = 1 ]
  probe box-answer ok
  wait_until 5000 bash -c '[ "$(bash "$0" "$1" boxes | tr -d "\r")" = 0 ]' "$root/scripts/wine-run.sh" "$probe_exe" ||
    fail "the box stays"
  stop_and_check
}

# --- The hotkeys while the hotkey window is open ---------------------------------------

hotkey_window_open() { probe hotkey-window >/dev/null; }

# Clicks the middle of a screen rectangle "left top right bottom" as a user
# does: the X focus on the window under the pointer first.
click_rect() {
  local l t r b
  read -r l t r b <<<"$1"
  [ -n "$b" ] || return 1
  xdotool mousemove "$(((l + r) / 2))" "$(((t + b) / 2))"
  eval "$(xdotool getmouselocation --shell)"
  xdotool windowfocus "$WINDOW" 2>/dev/null || true
  xdotool click 1
}

# The keyboard focus in the hotkey window's start box, where a user types.
# The window is activated first, as the user's click activates it: wine
# without a window manager may leave the foreground where it was.
focus_start_box() {
  probe foreground-hotkey >/dev/null || echo "note: the hotkey window did not take the foreground"
  click_rect "$(probe hotkey-rect start)"
  sleep 0.2
}

# The start box's and the stop box's texts, joined by "|".
hotkey_boxes() { probe hotkey-window | tail -n 2 | paste -sd '|'; }

# The milliseconds of the trace's last stop beep: the last beep after the
# last stop hotkey (WM_HOTKEY with the stop's id 2); without one, the
# hotkey's arrival; empty when no stop hotkey came.
last_stop_beep_ms() {
  awk '
    function ms(line) { split(line, a, ":"); return int(a[1] * 1000 + 0.5) }
    /:Call window proc .*msg=WM_HOTKEY,wp=00000002/ { t = ms($0) }
    /:Call KERNEL32.Beep\(0000022b,00000096\)/ { if (t != "") t = ms($0) }
    END { print t }
  ' "$run/trace.txt"
}

# What the journal shows after the stop's beep at MS (gamesim's times are the
# same tick count): rounds started, left buttons pressed and keys pressed in
# the game windows. The stop's own left-button-up is all the windows may get.
game_input_after() {
  awk -v t="$1" '
    $2 == "fishing" && $4 == "game:" && $6 == "round" && $7 ~ /^[0-9]+$/ && $5 + 0 > t { print "round started: " $0 }
    $2 ~ /^t=/ && substr($2, 3) + 0 > t && (($3 == "mouse" && $4 == "msg=0x0201") || ($3 == "key" && $5 == "down")) {
      print "input: " $0
    }
  ' "$run/journal.txt"
}

# Both teams fish; the hotkey window is opened from the main window and, while
# it is open, End stops everything and F11 starts again; the window stays
# usable throughout and applies a combination typed into it afterwards. Two
# windows a team: with six, the topmost game windows' tiles would cover the
# centre of the screen, where the hotkey window opens.
case_hotkeys() {
  new_run_dir hotkeys
  start_gamesim journal.txt --scenario fishing --teams 2,2 --maps 9,5 --state panel --seed 11 --lifetime-ms 600000
  wait_for_games 4 || fail "the game windows did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  choose_slots 1=张三 2=李四 6=王五 7=赵六 || { fail "slots not chosen"; return; }
  wait_until 30000 all_driven || { fail "the workers did not take their windows"; games >&2; }
  beeps_reach 4 || fail "four starts beeped $(beeps) times"
  wait_until 60000 all_fishing 4 || { fail "not every window fishes 60 s after F11"; return; }

  # The main window's button opens the hotkey window.
  click_rect "$(probe hotkey-button-rect)" || { fail "no hotkey button"; return; }
  wait_until 5000 hotkey_window_open || { fail "the hotkey window did not open"; return; }
  check "the hotkey window shows F11 and End" [ "$(hotkey_boxes)" = " F11| End" ]
  check "the workers fish on while it opens" all_driven

  # End, pressed with the focus in the start box, stops everything.
  stop_and_check focus_start_box foreground-hotkey
  local slot
  for slot in 1 2 6 7; do
    check "slot $slot is enabled again" slot_enabled_is "$slot" 1
  done
  # Whatever the program would still do shows within a few seconds.
  sleep 5
  local beep_ms after
  beep_ms="$(last_stop_beep_ms)"
  if [ -z "$beep_ms" ]; then
    fail "no stop hotkey reached the main window"
  else
    echo "measured: $(grep -ac ' game: [0-9]* round [0-9]' "$run/journal.txt") rounds started before the stop"
    after="$(game_input_after "$beep_ms")"
    [ -z "$after" ] || fail "the game windows were played after the stop:"$'\n'"$(echo "$after" | head -n 10)"
  fi
  check "the hotkey window is still open and enabled" [ "$(probe hotkey-window | head -n 1)" = 1 ]
  check "End was not typed into the hotkey window" [ "$(hotkey_boxes)" = " F11| End" ]

  # F11 in the hotkey window starts every worker again; End stops them.
  local before
  before="$(beeps)"
  rest_game_cursors
  focus_start_box
  xdotool key F11
  # The whole start lies in this wait, as in the fishing case's restarts: each
  # of the four windows placed and looked at for half a second, then all four
  # tiled (2.6 s from the hotkey's arrival to the last beep here, 3.1 s on a
  # busy machine).
  beeps_reach $((before + 4)) 30000 || fail "F11 in the hotkey window started $(($(beeps) - before)) workers"
  wait_until 10000 all_driven || fail "the workers did not take their windows again"
  sleep 2
  stop_and_check focus_start_box foreground-hotkey
  check "F11 was not typed into the hotkey window" [ "$(hotkey_boxes)" = " F11| End" ]

  # The window takes a typed combination and applies it.
  focus_start_box
  xdotool key F8
  wait_until 3000 bash -c '[ "$(bash "$0" "$1" hotkey-window | tr -d "\r" | sed -n 2p)" = " F8" ]' \
    "$root/scripts/wine-run.sh" "$probe_exe" || fail "F8 typed into the start box shows '$(hotkey_boxes)'"
  click_rect "$(probe hotkey-rect apply)" || fail "no apply button"
  box_says "信息：" "设置已生效"
  wait_until 5000 bash -c '! bash "$0" "$1" hotkey-window >/dev/null' "$root/scripts/wine-run.sh" "$probe_exe" ||
    fail "the hotkey window stays after the apply"
  check "F8 was saved as the start key" bash -c 'iconv -f GBK -t UTF-8 "$0" | tr -d "\r" | grep -qx "启动键=119"' \
    "$run/配置.ini"
  probe answers 3000 >/dev/null || fail "the main window does not answer after the apply"
}

# --- The selling run ------------------------------------------------------------------

closed_after_sale() {
  awk '/ sold cell / { panel = 0; window = 0 } / selling: closed\r?$/ { panel = 1 } / window: closed\r?$/ { window = panel }
       END { exit !(panel && window) }' "$run/journal.txt"
}

slot_enabled_is() { [ "$(probe slot-enabled "$1")" = "$2" ]; }

case_selling() {
  new_run_dir selling
  start_gamesim journal.txt --scenario fishing --teams 1 --state selling --seed 3 --lifetime-ms 600000
  wait_for_games 1 || fail "the game window did not come up"
  start_fennrake || { fail "fennrake.exe did not come up"; return; }
  choose_slots 1=张三 || { fail "slot 1 not chosen"; return; }
  wait_until 15000 slot_enabled_is 1 0 || fail "no worker took the window on the selling map"
  beeps_reach 1 || fail "one start beeped $(beeps) times"
  # The run walks to the buyer, sells and ends by itself; its slot comes back.
  wait_until 180000 slot_enabled_is 1 1 || { fail "the selling run did not end"; return; }
  check "the window is given back" all_released any-chat
  local sold
  sold="$(grep -o 'sold cell [0-9]* picture [0-9]*' "$run/journal.txt" | awk '{ print $5 }' | sort -n | uniq | tr '\n' ' ')"
  echo "pictures sold: $sold"
  [ "$sold" = "0 1 2 3 4 5 6 7 8 9 " ] || fail "the ten fish, and nothing else, were not sold: $sold"
  # The panel, then the buyer's window, closed after the last sale.
  check "the panel, then the buyer's window, closed after the last sale" closed_after_sale
  [ "$(probe boxes)" = 0 ] || fail "the program shows a box: $(probe box 0 | tr '\n' ' ')"
}

"case_$case_name"
stop_processes
if [ "$failures" != 0 ]; then
  echo "--- $case_name: $failures failures; run directory $run" >&2
  exit 1
fi
echo "$case_name: passed"
