#!/usr/bin/env bash
# Builds the programs in Release and installs their bundles (Velmora.app, and Velflash.app and
# Velupdate.app once they exist) into the install folder:
#   bash scripts/install-velmora.sh [install-folder]
# The folder defaults to $VELMORA_INSTALL_DIR, else ~/.local/share/BRIVANT/Velmora (below
# an absolute $XDG_DATA_HOME when that is set), the folder the programs' own settings name.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# $XDG_DATA_HOME when it is an absolute path, as the programs take it; else ~/.local/share.
data_home=$HOME/.local/share
case ${XDG_DATA_HOME:-} in /*) data_home=$XDG_DATA_HOME ;; esac
dest=${1:-${VELMORA_INSTALL_DIR:-$data_home/BRIVANT/Velmora}}
build=${VELMORA_RELEASE_BUILD_DIR:-$top/build/release}

# The test hooks are named off: a build folder once configured for tests keeps them cached.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TEST_HOOKS=OFF \
  -DVELUPDATE_TEST_KEY_ENV=OFF >/dev/null
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target velmora_bundles \
  velmora-driver-installer
mkdir -p "$dest"
cmake --install "$build" --prefix "$dest" --component bundles >/dev/null
# The meter needs the right to be opened by the user at the seat: until its access rule is in
# place, the installation leaves the rule's installer for Velmora, which runs it at its next
# start (through pkexec, asking for the password).
if [ ! -e /etc/udev/rules.d/70-brivant-lightmeter.rules ]; then
  "$build/programs/velmora-driver-installer" "$dest"
fi
echo "Installed into $dest:" $(cd "$dest" && ls -d ./*.app 2>/dev/null | sed 's|^\./||')
