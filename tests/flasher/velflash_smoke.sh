#!/usr/bin/env bash
# Velflash.app under a real X server: started by hand (manual mode) on an empty home whose
# Velflash domain still holds a hand-over, it shows its window, has blanked the hand-over keys
# by then, and ends cleanly once the window is closed as a window manager closes it.
#   velflash_smoke.sh <x11_window helper> <Velflash executable>
set -euo pipefail
helper=$1
app=$2
# Start-up of the test build (sanitizers, a cold font cache) up to the window.
start_bound_s=60
quit_bound_s=10

if [ -z "${VELFLASH_SMOKE_INSIDE_X:-}" ]; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/velflash-smoke.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/home/.config/BRIVANT" "$tmp/runtime" "$tmp/dev"
  chmod 700 "$tmp/runtime"
  printf '{"BootMode": "", "TargetMeter": "-Q314DR", "NewVersion": "30"}\n' \
    > "$tmp/home/.config/BRIVANT/com.brivant.Velflash.json"
  # A home, a meter folder (empty: no meter is found) and a message bus of its own.
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u DBUS_SESSION_BUS_ADDRESS \
    -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" \
    VELMORA_TEST_DEVICE_FOLDER="$tmp/dev" VELFLASH_SMOKE_INSIDE_X=1 \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
  exit $?
fi

"$app" &
pid=$!
if ! window=$("$helper" wait-shown "Velflash (*)" "$start_bound_s"); then
  echo "no Velflash window"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 1
fi
echo "window $window shown"
domain="$HOME/.config/BRIVANT/com.brivant.Velflash.json"
if grep -q -- '-Q314DR' "$domain" || grep -q '"30"' "$domain"; then
  echo "the hand-over keys were not blanked: $(cat "$domain")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit 1
fi
"$helper" close "$window"
( sleep "$quit_bound_s"; kill -9 "$pid" 2>/dev/null ) >/dev/null 2>&1 &
watchdog=$!
status=0
wait "$pid" || status=$?
kill "$watchdog" 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "Velflash did not end cleanly (status $status)"; exit 1; }
echo "Velflash ended after the close"
