#!/usr/bin/env bash
# Does what a user does before fishing: in fennrake.exe's main window, clicks
# each named team slot, picks the character from the list that drops down,
# then gives the main window the keyboard focus and presses the start key, as
# real X input (xdotool) inside the caller's wine session (DISPLAY and
# WINEPREFIX set, as scripts/with-wine.sh does).
#   choose-slots-and-start.sh PROBE_EXE [--no-start] SLOT=NAME...
# NAME is the start of the character name (UTF-8). Fails when a slot does not
# end up with its character.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
probe_exe="$1"
shift
start=1
if [ "${1:-}" = --no-start ]; then
  start=0
  shift
fi

probe() { bash "$root/scripts/wine-run.sh" "$probe_exe" "$@" | tr -d '\r'; }

for _ in $(seq 1 100); do probe main >/dev/null 2>&1 && break; sleep 0.2; done
probe main >/dev/null || { echo "choose-slots: no main window" >&2; exit 1; }

focus_main() {
  local l t r b
  read -r l t r b < <(probe slot-rect 1)
  # The group box's frame above slot 1: inside the main window, on no control.
  xdotool mousemove "$((l + 20))" "$((t - 9))"
  eval "$(xdotool getmouselocation --shell)"
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW"
}

for pair in "$@"; do
  slot="${pair%%=*}"
  name="${pair#*=}"
  chosen=""
  # A step that fails (a probe or an X call on a busy machine) only ends
  # this attempt: the next one starts again from the slot's click.
  for attempt in 1 2 3; do
    l="" t="" r="" b=""
    if ! read -r l t r b < <(probe slot-rect "$slot") || [ -z "$b" ]; then
      echo "choose-slots: attempt $attempt: no rectangle for slot $slot" >&2
      sleep 0.5
      continue
    fi
    # Clicking a slot drops its list down; the program refills it first.
    xdotool mousemove "$(((l + r) / 2))" "$(((t + b) / 2))" click 1 || true
    point=""
    for _ in $(seq 1 20); do
      point="$(probe list-point "$name" 2>/dev/null)" && break
      point=""
      sleep 0.2
    done
    if [ -n "$point" ]; then
      read -r x y <<<"$point"
      xdotool mousemove "$x" "$y" click 1 || true
      sleep 0.3
    else
      echo "choose-slots: attempt $attempt: no item '$name' in slot $slot's list" >&2
      xdotool key Escape || true
    fi
    chosen="$(probe slot-chosen "$slot")" || chosen=""
    case "$chosen" in "$name"*) break ;; esac
  done
  case "$chosen" in
    "$name"*) echo "slot $slot: $chosen" ;;
    *) echo "choose-slots: slot $slot shows '$chosen', not '$name'" >&2; exit 1 ;;
  esac
done

if [ "$start" = 1 ]; then
  focus_main
  xdotool key F11
  echo "start key pressed"
fi
