#!/usr/bin/env bash
# Installs what is needed, builds Velmora, serves the bundled sample repository on 127.0.0.1 and shows its catalog
# with velmora-cli, in a temporary data folder. No internet is needed. (scripts/run.sh starts the application.)
# VELMORA_SAMPLE_PORT picks the port (default 8080, the port the sample repository's own addresses name).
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
velmora() { "$cli" --data-dir "$data/client" --system-repo "$repo" "$@"; }

echo "== Repositories"
velmora repos
echo
echo "== Categories"
velmora categories
for key in $(velmora categories | tail -n +2 | awk '{ print $1 }'); do
  echo
  echo "== $key"
  velmora category "$key"
done
echo
echo "== Details of one application"
velmora show notes
echo
echo "To browse it yourself:"
echo "  $cli serve examples/sample-repo &"
echo "  $cli --data-dir /tmp/velmora-demo --system-repo http://127.0.0.1:8080 search notes"
