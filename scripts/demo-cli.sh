#!/usr/bin/env bash
# Installs what is needed, builds Velmora, serves the bundled sample repository on 127.0.0.1 and shows its catalog
# with velmora-cli, in a temporary data folder. No internet is needed. (scripts/run.sh starts the application.)
# VELMORA_SAMPLE_PORT picks the port (default 8080; any port works).
set -euo pipefail
source "$(dirname "$0")/sample-server.sh"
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
