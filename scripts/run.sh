#!/usr/bin/env bash
# Installs what is needed and builds Velmora. (It will serve the bundled sample repository and start the
# application once those exist.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel
echo "Built: build/src/cli/velmora-cli"
