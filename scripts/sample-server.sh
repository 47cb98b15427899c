# Sourced by run.sh and demo-cli.sh: installs what is needed, builds Velmora, and serves the bundled sample
# repository on 127.0.0.1 in the background until the calling script exits. Sets `cli` (the velmora-cli path),
# `data` (a temporary folder, removed at exit) and `repo` (the served address). VELMORA_SAMPLE_PORT picks the port
# (default 8080, the port the bundled sample's own addresses name; on any other port a copy of the sample written for
# that port is served).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel

cli=build/src/cli/velmora-cli
port="${VELMORA_SAMPLE_PORT:-8080}"
data="$(mktemp -d)"
sample=examples/sample-repo
if [ "$port" != 8080 ]; then
  # The sample names its folders by absolute addresses, as real repositories do: write it for this port.
  sample="$data/sample-repo"
  python3 examples/make-sample-repos.py --base "http://127.0.0.1:$port" --out "$sample"
fi
"$cli" --data-dir "$data/server" serve "$sample" --port "$port" >"$data/address" 2>"$data/serve.log" &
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
