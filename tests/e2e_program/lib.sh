# Shared steps of the program's end-to-end cases (sourced by program_e2e.sh):
# a run directory, gamesim.exe and fennrake.exe started as a user starts them,
# the probe, and what wine's trace of fennrake.exe tells about its sounds.
# Expects root, fennrake_exe, gamesim_exe, probe_exe and work set.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
check() {  # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

probe() { bash "$root/scripts/wine-run.sh" "$probe_exe" "$@" | tr -d '\r'; }

# Waits up to MS for COMMAND... to succeed.
wait_until() {
  local ms="$1"
  shift
  local end=$(($(now_ms) + ms))
  while ! "$@"; do
    [ "$(now_ms)" -ge "$end" ] && return 1
    sleep 0.1
  done
}

sim_pids=()
fr_pid=""
stop_processes() {
  if [ -n "$fr_pid" ]; then kill "$fr_pid" 2>/dev/null || true; wait "$fr_pid" 2>/dev/null || true; fi
  for p in "${sim_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  fr_pid=""
  sim_pids=()
}

# A run directory of the case: fennrake.exe and its HOME, whose ALSA default
# device takes sound and discards it, so wine's wave output succeeds.
new_run_dir() {
  run="$work/$1"
  rm -rf "$run"
  mkdir -p "$run/home"
  printf 'pcm.!default { type null }\n' >"$run/home/.asoundrc"
  cp "$fennrake_exe" "$run/fennrake.exe"
}

# The wine session's settings for the cases: sound through ALSA, and the
# calls whose trace shows the program's sounds.
prepare_prefix() {
  local loader=wine
  [ "${WINEARCH:-}" = win64 ] && loader=/usr/lib/wine/wine64
  "$loader" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
  "$loader" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /f \
    /d "kernel32.Beep;winmm.waveOutWrite;winmm.waveOutReset${FR_RELAY_MORE:+;$FR_RELAY_MORE}" >/dev/null 2>&1
}

# settings_file SECTION-LINES...: "配置.ini" in the run directory, in GBK.
settings_file() {
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t GBK >"$run/配置.ini"
}

# start_gamesim JOURNAL ARGS...
start_gamesim() {
  local journal="$1"
  shift
  (cd "$run" && exec bash "$root/scripts/wine-run.sh" "$gamesim_exe" "$@" --journal "$journal" \
    >>"$run/gamesim.out" 2>&1) &
  sim_pids+=("$!")
}

# Waits until N game windows show.
wait_for_games() {
  wait_until 20000 bash -c '[ "$(bash "$0" "$1" games | wc -l)" -ge "$2" ]' \
    "$root/scripts/wine-run.sh" "$probe_exe" "$1" && return 0
  echo "game windows seen after 20 s:" >&2
  games >&2
  return 1
}

# fennrake.exe in its run directory, as a user starts it; its trace (the
# relayed calls) goes to trace.txt.
start_fennrake() {
  (cd "$run" && HOME="$run/home" WINEDEBUG=+timestamp,+relay exec bash "$root/scripts/wine-run.sh" fennrake.exe \
    >"$run/fennrake.out" 2>"$run/trace.txt") &
  fr_pid=$!
  wait_until 30000 probe main >/dev/null
}

beeps() { grep -c ':Call KERNEL32.Beep(0000022b,00000096)' "$run/trace.txt" || true; }
# True when the beeps come to exactly N within MS (3 s unless given) and stay
# there a moment.
beeps_reach() {
  wait_until "${2:-3000}" bash -c '[ "$(grep -c ":Call KERNEL32.Beep(0000022b,00000096)" "$0")" -ge "$1" ]' \
    "$run/trace.txt" "$1" || return 1
  sleep 0.3
  [ "$(beeps)" = "$1" ]
}
sound_starts() { grep -c ':Call winmm.waveOutWrite' "$run/trace.txt" || true; }
sound_stops() { grep -c ':Call winmm.waveOutReset' "$run/trace.txt" || true; }

# From the trace of the last stop hotkey (WM_HOTKEY with the stop's id 2; the
# trace's lines begin "SECONDS.MILLIS:THREAD:"): the milliseconds from its
# arrival to the stop beep, which follows the end of the last worker thread,
# and to the stop's return. Prints "BEEP RETURN", -1 for what is not there.
last_stop_times() {
  awk '
    function ms(line) { split(line, a, ":"); return int(a[1] * 1000 + 0.5) }
    /:Call window proc .*msg=WM_HOTKEY,wp=00000002/ { if (!open) { start = ms($0); beep = -1; ret = -1 } open++ }
    /:Call KERNEL32.Beep\(0000022b,00000096\)/ { if (open) beep = ms($0) }
    /:Ret  window proc .*msg=WM_HOTKEY,wp=00000002/ { if (open && --open == 0) ret = ms($0) }
    END { printf "%d %d\n", beep < 0 ? -1 : beep - start, ret < 0 ? -1 : ret - start }
  ' "$run/trace.txt"
}

# The game windows as the probe sees them: handle enabled topmost l t r b chat title.
games() { probe games; }

# True when every game window is enabled, not topmost and on screen, and
# (unless "any-chat" is given) the chat window of every one of them shows.
all_released() {
  local out chat=1
  [ "${1:-}" = any-chat ] && chat=0
  out="$(games)"
  [ -n "$out" ] || return 1
  ! echo "$out" | awk -v chat="$chat" \
    '$2 != 1 || $3 != 0 || $4 < 0 || $5 < 0 || (chat && $8 != 1) { bad = 1 } END { exit !bad }'
}

# True when every game window is driven: disabled and topmost.
all_driven() {
  local out
  out="$(games)"
  [ -n "$out" ] || return 1
  ! echo "$out" | awk '$2 != 0 || $3 != 1 { bad = 1 } END { exit !bad }'
}

no_input_held() { [ "$(probe keys)" = "0 0" ]; }
no_alt_held() { [ "$(probe keys | cut -d' ' -f1)" = 0 ]; }

# The X focus on the main window, as a user's click on it gives.
focus_main() {
  local l t r b
  read -r l t r b < <(probe slot-rect 1)
  xdotool mousemove "$((l + 20))" "$((t - 9))"
  eval "$(xdotool getmouselocation --shell)"
  xdotool windowfocus "$WINDOW" 2>/dev/null || true
}

# Presses a key as a user does: the focus on the main window, then the key.
press() {
  focus_main
  xdotool key "$1"
}

choose_slots() { bash "$root/scripts/choose-slots-and-start.sh" "$probe_exe" "$@"; }

# The program's message box: caption, then text; answered with OK.
box_says() {  # box_says CAPTION|* TEXT
  local got
  got="$(probe box 10000)" || { fail "no message box for: $2"; return; }
  [ "$1" = "*" ] && got="${got#*$'\n'}"
  if [ "$got" = "$2" ] || [ "$got" = "$1"$'\n'"$2" ]; then pass "box: $2"; else fail "box shows '$got', not '$2'"; fi
  probe box-answer ok
  # Gone with its box, or the program itself gone (the confirmed exit).
  wait_until 5000 bash -c '[ "$(bash "$0" "$1" boxes | tr -d "\r")" = 0 ] || ! bash "$0" "$1" main >/dev/null' \
    "$root/scripts/wine-run.sh" "$probe_exe" || fail "the box stays"
}

stop_beeped() { [ "$(grep -c ":Call KERNEL32.Beep(0000022b,00000096)" "$run/trace.txt")" -gt "$1" ]; }

# The End key-downs the game windows have got so far (gamesim's journals).
end_keys_in_games() { cat "$run"/journal*.txt 2>/dev/null | grep -c ' key vk=0x23 down ' || true; }

# True when the first End a game window got after the first N came while Alt
# was down in that window: inside a worker's Alt chord, where it reads as Alt+End.
end_came_inside_alt_chord() {
  cat "$run"/journal*.txt 2>/dev/null | awk -v skip="$1" '
    $3 == "key" && $4 == "vk=0x12" { alt[$1] = $5 == "down" }
    $3 == "key" && $4 == "vk=0x23" && $5 == "down" && !seen && ++n > skip { seen = 1; inside = alt[$1] }
    END { exit !(seen && inside) }'
}

# Presses End and checks the stop from outside: by the trace, the workers
# end within a second of the key's arrival and the stop returns once the
# game windows are given back; one stop beep (it follows the
# end of every worker); then every game window released, no key or button
# held, the main window answering. FOCUS (focus_main unless given) puts the
# X focus where the user presses the key; FOREGROUND (the probe's
# foreground-main unless given) activates that window as the user's click does.
stop_and_check() {
  local focus="${1:-focus_main}" foreground="${2:-foreground-main}" before t0 t1 driven box
  before="$(beeps)"
  # Driven: the windows whose worker still runs keep them disabled; a worker
  # that ended by itself gave its window back, its chat window still hidden.
  driven="$(games | awk '$2 == 0 { print $1 }')"
  box="$(probe box 0 2>/dev/null | tr '\n' ' ')"
  [ -n "$box" ] && echo "before End the program shows: $box"
  "$focus"
  # Wine without a window manager takes no activation from an X focus change,
  # and moving the focus away from a box that had just taken the foreground
  # leaves no foreground window at all: a key then reaches nobody, hotkeys
  # included. The user's click on the window activates it.
  probe "$foreground" >/dev/null || echo "note: $foreground did not take the foreground"
  # A key pressed while a worker holds Alt for its Alt+E reads as Alt+End,
  # which is not the stop key; the user's End comes between two such chords.
  wait_until 3000 no_alt_held || true
  local ends
  ends="$(end_keys_in_games)"
  t0="$(now_ms)"
  xdotool key End
  if ! wait_until 5000 stop_beeped "$before"; then
    # A worker may begin its Alt chord between the look above and the key.
    # That is told by the game: it got the End inside the chord. The user
    # presses End again then, as the README says; any other lost End fails.
    if end_came_inside_alt_chord "$ends"; then
      echo "note: End came inside a worker's Alt chord and read as Alt+End; pressed again"
      wait_until 3000 no_alt_held || true
      t0="$(now_ms)"
      xdotool key End
      wait_until 5000 stop_beeped "$before" || fail "no stop beep within 5 s of End pressed again"
    else
      fail "no stop beep within 5 s of End"
    fi
  fi
  t1="$(now_ms)"
  # The stop's return is read from the trace's own times once it is written
  # there: on a busy machine the trace can lag the beep by more than a moment.
  local beep_ms return_ms end=$(($(now_ms) + 10000))
  sleep 0.3
  read -r beep_ms return_ms < <(last_stop_times)
  while [ "$return_ms" -lt 0 ] && [ "$(now_ms)" -lt "$end" ]; do
    sleep 0.2
    read -r beep_ms return_ms < <(last_stop_times)
  done
  last_stop_ms="$return_ms"
  last_beep_ms="$beep_ms"
  echo "stop: End to the stop beep $beep_ms ms, to the stop's return $return_ms ms (seen from outside $((t1 - t0)) ms)"
  # The workers end within a second of the key (the beep follows the last);
  # the stop then gives the game windows back, each call waiting for the
  # game's window thread at most a second before it counts as hung.
  [ "$beep_ms" -ge 0 ] && [ "$beep_ms" -le 1000 ] || fail "the workers took $beep_ms ms to end"
  [ "$return_ms" -ge 0 ] && [ "$((return_ms - beep_ms))" -le 1500 ] ||
    fail "the stop returned $return_ms ms after End, $((return_ms - beep_ms)) ms after its beep"
  [ "$(beeps)" = $((before + 1)) ] || fail "the stop beeped $(($(beeps) - before)) times"
  wait_until 3000 all_released any-chat || { fail "game windows not released after End"; games >&2; }
  # A worker that ended by itself just before End (after its warning that
  # the fishing place cannot be found, which names the role) gave its window
  # back with the chat window hidden; the stop shows the others'.
  local h role
  for h in $driven; do
    games | awk -v h="$h" '$1 == h && $8 != 1 { exit 1 }' && continue
    role="$(games | awk -v h="$h" '$1 == h { t = $0; sub(/.* - /, "", t); sub(/\[.*/, "", t); print t }')"
    if [ -n "$role" ] && probe box-texts | grep -qF "【$role】"; then
      echo "note: the worker of window $h ($role) ended by itself before End"
    else
      fail "driven window $h has no chat window after End"
    fi
  done
  no_input_held || fail "a key or button is held after End (Alt, left button: $(probe keys))"
  probe answers 3000 >/dev/null || fail "the main window does not answer after End"
}
