#!/usr/bin/env bash
# Quitting Velmora at any moment of its start-up: starts it, asks its main window to close
# (as a window manager's close button does) at a random moment of the first 3 s, and waits
# for the process to end, run after run. Every run must end within the quit sequence's own
# bound (the splash's wait, a worker's last step and the closing). Prints the medians and
# the longest time from the request to the end, and every run that did not end (its process
# is then ended).
#   quit_bench.sh <x11_window> <Velmora> [runs] [seed]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/x_session.sh" "$0" "$@"
helper=$1
velmora=$2
runs=${3:-100}
RANDOM=${4:-$$}
title=${VELMORA_MAIN_WINDOW_TITLE:-Velmora}
# The close falls within the first this many milliseconds.
window_ms=3000
# The quit's splash wait (2.5 s) and its last step, a running worker's last exchange with
# the meter and the closing, with room for a loaded machine.
bound_s=6
# One probe's start, close and end together, at most.
probe_bound_s=90

: >"$tmp/runs"
hung=0
failed=0
for ((i = 1; i <= runs; i++)); do
  at=$((RANDOM % window_ms))
  set +e
  # The probe itself is bounded: an X server that stops answering is no fault of Velmora's.
  out=$(timeout "$probe_bound_s" "$helper" quit-time "$title" "$at" "$bound_s" "$velmora" \
    2>>"$tmp/log")
  status=$?
  set -e
  if [ "$status" = 3 ]; then
    pid=${out##* }
    hung=$((hung + 1))
    echo "run $i: close asked at ${out%% *} ms, no end within $bound_s s (pid $pid)"
    kill -9 "$pid" 2>/dev/null || true
  elif [ "$status" != 0 ]; then
    echo "run $i: close at $at ms: probe failed ($status), not counted" >&2
    failed=$((failed + 1))
  else
    echo "$out" >>"$tmp/runs"
    [ -z "${VELMORA_BENCH_VERBOSE:-}" ] || echo "run $i: close at $at ms: $out"
  fi
done
ended=$(wc -l <"$tmp/runs")
printf 'quit at a random moment of the first %d ms, %d runs: %d ended within %d s, %d did not' \
  "$window_ms" "$runs" "$ended" "$bound_s" "$hung"
printf ' (%d runs lost to the probe)\n' "$failed"
if [ "$ended" -gt 0 ]; then
  printf 'request to end: median %s ms, shortest %s ms, longest %s ms\n' \
    "$(awk '{ print $2 }' "$tmp/runs" | median)" \
    "$(awk '{ print $2 }' "$tmp/runs" | sort -g | head -n 1)" \
    "$(awk '{ print $2 }' "$tmp/runs" | sort -g | tail -n 1)"
fi
[ "$hung" = 0 ] && [ "$failed" = 0 ]
