#!/usr/bin/env bash
# Installs what is missing, builds Parlo, prepares a store folder for trying it alone on this
# machine, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLO_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$PWD/build/install" >/dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release >/dev/null

store="${PARLO_TRY_STORE:-$HOME/ParloStore}"
mkdir -p "$store/Chat"
echo
echo "A store folder for trying Parlo on this machine is ready: $store"
echo "At the first start, type this server path:  $store"
echo
exec "$PWD/build/install/bin/parlo"
