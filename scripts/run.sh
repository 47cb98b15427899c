#!/usr/bin/env bash
# Installs what is needed, builds Velmora, serves the bundled sample repository on 127.0.0.1 and starts the
# application on it with a fresh profile in a temporary folder. No internet is needed. Extra arguments go to the
# application (for example --lang ru-RU). VELMORA_SAMPLE_PORT picks the port (default 8080; any port works).
# scripts/demo-cli.sh shows the same catalog from the terminal.
set -euo pipefail
source "$(dirname "$0")/sample-server.sh"
echo "Serving the sample repository at $repo; starting Velmora."
build/src/app/velmora --data-dir "$data/profile" --system-repo "$repo" "$@"
