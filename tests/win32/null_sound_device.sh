#!/usr/bin/env bash
# Plays the alarm on a real wine sound device: a wine session of its own
# (WINEPREFIX comes from ctest) whose audio driver is "alsa", and a HOME whose
# .asoundrc makes ALSA's default device discard what it is given. Fails when
# the device does not come up, so the test cannot pass by skipping.
#   null_sound_device.sh FR_WIN32_TESTS_EXE
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$1"
if [ "${FR_SOUND_SESSION:-}" != 1 ]; then
  unset FR_DISPLAY
  export FR_SOUND_SESSION=1
  exec timeout 240 bash "$root/scripts/with-wine.sh" bash "$0" "$exe"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
printf 'pcm.!default { type null }\n' > "$home/.asoundrc"
loader=wine
[ "${WINEARCH:-}" = win64 ] && loader=/usr/lib/wine/wine64
"$loader" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
status=0
out="$(HOME="$home" bash "$root/scripts/wine-run.sh" "$exe" --gtest_filter='*ALoopPlaysAndStopsOnADevice*' 2>&1)" ||
  status=$?
echo "$out"
if [ "$status" = 0 ] && echo "$out" | grep -q SKIPPED; then
  echo "null_sound_device: no sound device came up" >&2
  status=1
fi
exit "$status"
