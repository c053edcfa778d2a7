#!/usr/bin/env bash
# Start-up of Velmora: from process start to the first drawing into its main window (the
# splash aside) and to its last drawing of the start-up that changed what the window shows
# (the window drawn complete, with its library list and texts), paired round by round with a
# bare Qt Widgets program that shows an empty main window. Prints each program's medians and
# the medians of the per-round ratios, both against the bare window's first drawing. The
# last drawing of any kind is printed too: without a compositing manager, a window that
# covered the main window and goes (the update check's progress sheet) has the X server ask
# for the uncovered part again, a drawing that changes nothing the window shows.
#   startup_bench.sh <x11_window> <Velmora> <bare window program> [rounds]
# With VELMORA_BENCH_UPDATE_CHECK_OFF=1 Velmora's home has both update-notification switches
# off: the automatic update check, begun on the first polling tick, then puts no progress
# sheet over the window (the sheet's coming and going draws the window twice more).
# Runs under its own Xvfb when no display is set and on its own message bus when no session
# bus is; Velmora starts on a home of its own.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/x_session.sh" "$0" "$@"
helper=$1
velmora=$2
bare=$3
rounds=${4:-10}
title=${VELMORA_MAIN_WINDOW_TITLE:-Velmora}
# Longest start-up waited for in one round.
bound_s=60
if [ -n "${VELMORA_BENCH_UPDATE_CHECK_OFF:-}" ]; then
  mkdir -p "$HOME/.config/BRIVANT"
  printf '{\n  "FirmwareUpdateNotificationSettings": false,\n  "VkrUpdateNotificationSettings": false\n}\n' \
    >"$HOME/.config/BRIVANT/com.brivant.Velmora.json"
fi

# One round of each first, not counted: caches warm, Velmora's first-start set-up done.
"$helper" paint-time "$title" "$bound_s" "$velmora" >/dev/null
"$helper" paint-time "$title" "$bound_s" "$bare" "$title" >/dev/null
: >"$tmp/rounds"
for ((i = 1; i <= rounds; i++)); do
  a=$("$helper" paint-time "$title" "$bound_s" "$velmora")
  b=$("$helper" paint-time "$title" "$bound_s" "$bare" "$title")
  # Velmora's first drawing, its window drawn complete and its last drawing; the bare
  # window's first drawing.
  echo "$a ${b%% *}" >>"$tmp/rounds"
done
column() { awk -v k="$1" '{ print $k }' "$tmp/rounds" | median; }
ratio() { awk -v k="$1" '{ printf "%.3f\n", $k / $4 }' "$tmp/rounds" | median; }
spread() { awk -v k="$1" '{ printf "%.3f\n", $k / $4 }' "$tmp/rounds" | sort -g | sed -n '1p;$p' | paste -sd- -; }
printf 'first paint, median of %d rounds: Velmora %s ms, bare Qt window %s ms, ratio %s (%s)\n' \
  "$rounds" "$(column 1)" "$(column 4)" "$(ratio 1)" "$(spread 1)"
printf 'drawn complete, median of %d rounds: Velmora %s ms, ratio to the bare first paint %s (%s)\n' \
  "$rounds" "$(column 2)" "$(ratio 2)" "$(spread 2)"
printf 'last drawing of any kind, median of %d rounds: Velmora %s ms, ratio %s (%s)\n' \
  "$rounds" "$(column 3)" "$(ratio 3)" "$(spread 3)"
