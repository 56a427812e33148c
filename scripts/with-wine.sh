#!/usr/bin/env bash
# Runs a command inside a wine session of the project's own: an Xvfb display
# (unless FR_DISPLAY names one; FR_XVFB_DEPTH sets its colour depth, 24 unless given), a WINEPREFIX under build/ with the registry
# settings the tests rely on, and a persistent wineserver, all torn down after.
#   scripts/with-wine.sh COMMAND [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Without a 32-bit loader (machines that run 64-bit user code only) the
# prefix must be 64-bit only.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then export WINEARCH=win64; fi

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -n "${FR_DISPLAY:-}" ]; then
  export DISPLAY="$FR_DISPLAY"
else
  # A free display number (from FR_DISPLAY_BASE, 90 unless given); large enough for three 648-pixel-wide windows side by side.
  n="${FR_DISPLAY_BASE:-90}"
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "2560x1440x${FR_XVFB_DEPTH:-24}" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

loader=wine
[ "${WINEARCH:-}" = win64 ] && loader=/usr/lib/wine/wine64

fresh=0
[ -f "$WINEPREFIX/system.reg" ] || fresh=1
mkdir -p "$WINEPREFIX"
wineserver -p
# Start the prefix's services here, with their output going nowhere: started
# by a test instead, they would inherit its pipes and ctest would wait for them.
if [ "$fresh" = 1 ]; then
  "$loader" wineboot --init >/dev/null 2>&1 || true
  reg_txt="$(mktemp)"
  cat > "$reg_txt" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"宋体"="AR PL UMing CN"
"SimSun"="AR PL UMing CN"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"
REG
  reg_file="$WINEPREFIX/fennrake.reg"
  (printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$reg_txt") > "$reg_file"
  rm -f "$reg_txt"
  "$loader" regedit /S "$reg_file" >/dev/null 2>&1 || true
  # A server of its own for the session below: the desktop the set-up used
  # is closing, and the holder must not start while it does.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p
fi

# A user of the desktop for the whole session, before any other process. Wine
# closes a desktop about a second after its last user other than explorer has
# ended, and the next process gets a new one with a new explorer: a process
# that connects while the old one closes can make its window there, where no
# other process finds it. Tests start and end short processes all the time
# (every probe), so the desktop must not close under them. An interactive
# cmd.exe on a pipe that nothing writes to waits until the server is killed.
holder_in="$(mktemp -u)"
holder_out="$(mktemp)"
mkfifo "$holder_in"
exec 9<>"$holder_in"
"$loader" cmd.exe /k echo holding <"$holder_in" >"$holder_out" 2>/dev/null 9>&- &
# Its first output comes once user32 is loaded, so the desktop is in use.
for _ in $(seq 1 300); do grep -q holding "$holder_out" 2>/dev/null && break; sleep 0.1; done
grep -q holding "$holder_out" || echo "with-wine: the desktop's holder did not start" >&2
rm -f "$holder_in" "$holder_out"
"$loader" wineboot >/dev/null 2>&1 || true

# Debian's wine 8 asks for its own fonts under a name that does not resolve
# (Z:\usr\share\wine\../fonts), so it never loads those of fonts-wine in
# /usr/share/wine/fonts; without Marlett the caption buttons, arrows and check
# marks draw as letters. Fonts in the prefix are loaded.
fonts_dir="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ -d "$fonts_dir" ] && [ ! -e "$fonts_dir/marlett.ttf" ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$fonts_dir/"
fi

# In the background, so an interrupt (Ctrl+C in the run command, a time limit)
# reaches this script at once: it ends the command, then cleans up.
"$@" 9>&- &
child=$!
trap 'kill -INT "$child" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$child" 2>/dev/null; exit 143' TERM
wait "$child"
