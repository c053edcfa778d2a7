#!/usr/bin/env bash
# Builds the programs in Release and installs their bundles (Velmora.app, and Velflash.app and
# Velupdate.app once they exist) into the install folder:
#   bash scripts/install-velmora.sh [install-folder]
# The folder defaults to $VELMORA_INSTALL_DIR, else ~/.local/share/BRIVANT/Velmora (below
# $XDG_DATA_HOME when that is set), the folder the programs' own settings name.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:-${VELMORA_INSTALL_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/BRIVANT/Velmora}}
build=${VELMORA_RELEASE_BUILD_DIR:-$top/build/release}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora_bundles
mkdir -p "$dest"
cmake --install "$build" --prefix "$dest" --component bundles >/dev/null
echo "Installed into $dest:" $(cd "$dest" && ls -d ./*.app 2>/dev/null | sed 's|^\./||')
