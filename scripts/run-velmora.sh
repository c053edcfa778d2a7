#!/usr/bin/env bash
# On a fresh Debian 12 machine: installs what the project needs, builds the programs in
# Release, installs their bundles into the install folder and starts Velmora from there.
#   bash scripts/run-velmora.sh
# Velmora is a desktop program: without a display (neither DISPLAY nor WAYLAND_DISPLAY) it
# says so and ends with status 2 once the programs are installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# $XDG_DATA_HOME when it is an absolute path, as the programs take it; else ~/.local/share.
data_home=$HOME/.local/share
case ${XDG_DATA_HOME:-} in /*) data_home=$XDG_DATA_HOME ;; esac
dest=${VELMORA_INSTALL_DIR:-$data_home/BRIVANT/Velmora}

bash "$top/scripts/install-deps.sh"
bash "$top/scripts/install-velmora.sh" "$dest"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Velmora needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set (installed in $dest)." >&2
  exit 2
fi
if [ ! -x "$dest/Velmora.app/Velmora" ]; then
  echo "Velmora was not built: $dest/Velmora.app/Velmora is missing." >&2
  exit 1
fi
exec "$dest/Velmora.app/Velmora"
