#!/usr/bin/env bash
# Installs what is needed, builds Velmora, serves the bundled sample repository on 127.0.0.1 and starts the
# application on it with a fresh profile in a temporary folder. No internet is needed. Extra arguments go to the
# application (for example --lang ru-RU). VELMORA_SAMPLE_PORT picks the port (default 8080, the port the sample
# repository's own addresses name). scripts/demo-cli.sh shows the same catalog from the terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel

cli=build/src/cli/velmora-cli
port="${VELMORA_SAMPLE_PORT:-8080}"
data="$(mktemp -d)"
"$cli" --data-dir "$data/server" serve examples/sample-repo --port "$port" >"$data/address" 2>"$data/serve.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$data"' EXIT

# The server prints its address once it listens.
for _ in $(seq 100); do
  [ -s "$data/address" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    cat "$data/serve.log" >&2
    echo "The sample repository could not be served on port $port (set VELMORA_SAMPLE_PORT to use another)." >&2
    exit 1
  fi
  sleep 0.1
done
repo="$(head -n 1 "$data/address")"
echo "Serving the sample repository at $repo; starting Velmora."
build/src/app/velmora --data-dir "$data/profile" --system-repo "$repo" "$@"
