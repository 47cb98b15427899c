#!/usr/bin/env bash
# Builds Velmora and starts the application; every argument is passed on to it, for example
#   scripts/run-app.sh --data-dir /tmp/velmora-profile --system-repo http://127.0.0.1:8080 --lang ru-RU
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel --target velmora
exec build/src/app/velmora "$@"
