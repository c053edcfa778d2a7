# Sourced by the benchmarks that run whole programs under X: gives the script an X server
# and a message bus of its own when it has none, a temporary folder ($tmp, removed at the
# end) and a home of its own for the programs it starts.
#   source x_session.sh "$0" "$@"
# A desktop session has its own message bus; without one Velmora's sleep and wake watch would
# start a bus of its own at every start and the measure would hold that.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- bash "$@"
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
  [ -s "$tmp/display" ] || { echo "$1: Xvfb did not start" >&2; cat "$tmp/xvfb.err" >&2; exit 1; }
  export DISPLAY=:$(head -n 1 "$tmp/display")
fi
mkdir -p "$tmp/home" "$tmp/runtime" "$tmp/devices"
chmod 700 "$tmp/runtime"
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME QT_QPA_PLATFORM
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
