#!/usr/bin/env bash
# The installed Velmora under a real X server: installed into a temporary install folder, it
# starts on a fresh home, shows its main window, has by then written the eighteen
# configuration keys into its preferences domain and made the profile library folder, and
# quits within the quit time once the window is closed as a window manager closes it.
# The fresh home holds only the two update-notification switches, off, so that the first
# start quits without the start-up update check. A second start has them on and an update
# server on 127.0.0.1 that never answers: the close box, pressed while the check's progress
# sheet is over the window, still quits within the quit time.
#   velmora_smoke.sh <x11_window helper> <build folder> [main window title]
set -euo pipefail
helper=$1
build=$2
title=${3:-Velmora}

# Velmora waits this long at a normal quit so that the meter connection closes cleanly.
quit_wait_s=2.5
# Allowed on top of that wait for the window to close and the process to end: generous, so
# that only a quit that hangs reaches it on a busy machine.
quit_slack_s=20
# Start-up of the test build (sanitizers, a cold font cache) up to the main window.
start_bound_s=60
# The most the quit waits for an update check that was cut short.
cancelled_check_wait_s=0.5
# The update check's progress sheet.
check_title="Checking for Updates"

keys=(VkrSoftwareFullPath VkrFWDownloaderFullPath VkrUpdaterFullPath VkrSoftwareInstallFolder
  VkrUpdateNotificationSettings FirmwareUpdateNotificationSettings VkrSoftwareInstallVersion
  VkrSoftwareUpdateDate ProxyEnableSettings ProxyAddressSettings ProxyPortSettings
  ProxyUserNameSettings ProxyPasswordSettings BaseURL VersionConfirmURL DownloadListAppURL
  DownloadListFirmURL DownloadDirectory)
resources=(Velmora.qm CAMERA_DEFAULT.PPF PVKR_Reset.csv PVKR_Reset314.csv PVKR_Reset905.csv
  Velmora_Guide.pdf Velmora.png)

if [ -z "${VELMORA_SMOKE_INSIDE_X:-}" ]; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-smoke.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  cmake --install "$build" --prefix "$tmp/install" --component bundles >/dev/null
  for r in "${resources[@]}"; do
    [ -f "$tmp/install/Velmora.app/Resources/$r" ] || { echo "installed bundle lacks $r"; exit 1; }
  done
  mkdir -p "$tmp/home/.config/BRIVANT" "$tmp/runtime" "$tmp/dev"
  printf '{\n  "FirmwareUpdateNotificationSettings": false,\n  "VkrUpdateNotificationSettings": false\n}\n' \
    >"$tmp/home/.config/BRIVANT/com.brivant.Velmora.json"
  chmod 700 "$tmp/runtime"
  # A home of its own, a meter folder of its own (empty: no meter is found) in place of the
  # machine's devices, and a message bus of its own in place of the user's session.
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u DBUS_SESSION_BUS_ADDRESS \
    -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" \
    VELMORA_TEST_DEVICE_FOLDER="$tmp/dev" VELMORA_SMOKE_INSIDE_X=1 VELMORA_SMOKE_APP="$tmp/install/Velmora.app/Velmora" \
    dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
  exit $?
fi

"$VELMORA_SMOKE_APP" &
pid=$!
if ! window=$("$helper" wait-shown "$title" "$start_bound_s"); then
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 1
fi
echo "main window $window shown"

domain=$(grep -l '"VkrSoftwareFullPath"' "$HOME"/.config/BRIVANT/*.json 2>/dev/null | head -n 1 || true)
if [ -z "$domain" ]; then
  echo "no preferences domain with the configuration keys under $HOME/.config/BRIVANT"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit 1
fi
missing=()
for k in "${keys[@]}"; do grep -q "\"$k\"" "$domain" || missing+=("$k"); done
if [ ${#missing[@]} -gt 0 ]; then
  echo "$domain lacks: ${missing[*]}"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit 1
fi
echo "all ${#keys[@]} configuration keys in $domain"
if [ ! -d "$HOME/.local/share/BRIVANT/Profiles" ]; then
  echo "no profile library folder in the empty home"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit 1
fi

# The start may hold threads to one processor for the main window's first drawing: once the
# window is up, every thread of Velmora may run on every processor it was started with.
allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
held_threads() {
  local task list
  for task in /proc/"$pid"/task/*; do
    list=$(awk '/^Cpus_allowed_list/ { print $2 }' "$task/status" 2>/dev/null) || continue
    [ -z "$list" ] || [ "$list" = "$allowed" ] || echo "$(cat "$task/comm" 2>/dev/null) on $list"
  done
}
for ((look = 0; look < 200; look++)); do
  held=$(held_threads)
  [ -n "$held" ] || break
  sleep 0.1
done
if [ -n "$held" ]; then
  echo "threads of Velmora still held to fewer processors than $allowed:"
  echo "$held"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  exit 1
fi
echo "every thread of Velmora may run on processors $allowed"

# Closes the window as a window manager does and waits for Velmora's end within the bound
# (a watchdog ends a Velmora that has not ended by then).
close_and_wait_end() {
  local window=$1 bound=$2
  start=$(date +%s.%N)
  "$helper" close "$window"
  ( sleep "$bound"; kill -9 "$pid" 2>/dev/null ) &
  watchdog=$!
  status=0
  wait "$pid" || status=$?
  end=$(date +%s.%N)
  kill "$watchdog" 2>/dev/null || true
  elapsed=$(awk -v a="$end" -v b="$start" 'BEGIN { print a - b }')
  printf 'quit %.2f s after the close (status %d)\n' "$elapsed" "$status"
  [ "$status" -eq 0 ] || { echo "Velmora did not end cleanly within $bound s"; exit 1; }
  if awk -v e="$elapsed" -v w="$quit_wait_s" 'BEGIN { exit !(e < w) }'; then
    echo "Velmora quit without its $quit_wait_s s wait for the meter connection"
    exit 1
  fi
}

bound=$(awk -v a="$quit_wait_s" -v b="$quit_slack_s" 'BEGIN { print a + b }')
close_and_wait_end "$window" "$bound"

# The second start: the check runs against a server that takes the request and never
# answers, so its progress sheet stays over the window until the close.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/velmora-smoke-port.XXXXXX")
mkfifo "$fifo"
python3 -c '
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
with open(sys.argv[1], "w") as out:
    out.write("%d\n" % server.getsockname()[1])
held = []
while True:
    held.append(server.accept()[0])
' "$fifo" &
silent=$!
trap 'kill "$silent" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r port <"$fifo"
python3 - "$domain" "$port" <<'PY'
import json, sys
path, port = sys.argv[1], sys.argv[2]
with open(path) as f:
    values = json.load(f)
values["VkrUpdateNotificationSettings"] = True
values["FirmwareUpdateNotificationSettings"] = True
values["BaseURL"] = "http://127.0.0.1:%s/" % port
with open(path, "w") as f:
    json.dump(values, f, indent=2)
PY
"$VELMORA_SMOKE_APP" &
pid=$!
if ! window=$("$helper" wait-shown "$title" "$start_bound_s") ||
   ! "$helper" wait-shown "$check_title" "$start_bound_s" >/dev/null; then
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit 1
fi
echo "main window $window shown under the update check's sheet"
bound=$(awk -v a="$bound" -v b="$cancelled_check_wait_s" 'BEGIN { print a + b }')
close_and_wait_end "$window" "$bound"
