#!/usr/bin/env bash
# Start-up of Velmora: from process start to the first drawing into its main window (the
# splash aside), paired round by round with a bare Qt Widgets program that shows an empty
# main window. Prints each program's median and the median of the per-round ratios.
#   startup_bench.sh <x11_window> <Velmora> <bare window program> [rounds]
# Runs under its own Xvfb when no display is set and on its own message bus when no session
# bus is; Velmora starts on a home of its own.
set -euo pipefail
helper=$1
velmora=$2
bare=$3
rounds=${4:-10}
title=${VELMORA_MAIN_WINDOW_TITLE:-Velmora}
# Longest start-up waited for in one round.
bound_s=60

# A desktop session has its own message bus; without one Velmora's sleep and wake watch would
# start a bus of its own at every start and the measure would hold that.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$0" "$@"
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# An X server of its own, on a display number it takes itself (-displayfd): with numbers
# chosen beforehand, two servers started at the same moment can end up sharing one, and the
# first to end takes the other's display with it.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
  for ((i = 0; i < 100; i++)); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$tmp/display" ] || { echo "startup_bench.sh: Xvfb did not start" >&2; cat "$tmp/xvfb.err" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$tmp/display")
fi
mkdir -p "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME QT_QPA_PLATFORM

# One round of each first, not counted: caches warm, Velmora's first-start set-up done.
"$helper" paint-time "$title" "$bound_s" "$velmora" >/dev/null
"$helper" paint-time "$title" "$bound_s" "$bare" "$title" >/dev/null
: >"$tmp/rounds"
for ((i = 1; i <= rounds; i++)); do
  a=$("$helper" paint-time "$title" "$bound_s" "$velmora")
  b=$("$helper" paint-time "$title" "$bound_s" "$bare" "$title")
  echo "$a $b" >>"$tmp/rounds"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'first paint, median of %d rounds: Velmora %s ms, bare Qt window %s ms, ratio %s\n' \
  "$rounds" "$(awk '{ print $1 }' "$tmp/rounds" | median)" \
  "$(awk '{ print $2 }' "$tmp/rounds" | median)" \
  "$(awk '{ printf "%.3f\n", $1 / $2 }' "$tmp/rounds" | median)"
