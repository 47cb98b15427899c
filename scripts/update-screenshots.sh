#!/usr/bin/env bash
# Refreshes the README's and the metainfo's screenshots in docs/screenshots/ from the ones the view test saves.
# Usage: scripts/update-screenshots.sh [BUILD_DIR]   (the build must exist: scripts/test.sh makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

ctest --test-dir "$build" --output-on-failure -R tst_appviews
mkdir -p docs/screenshots
# saved by the test (page-WIDTHxHEIGHT-THEME) -> kept as: the desktop in light and dark, and the phone
declare -A shots=([home-1280x800-light.png]=home.png [details-code-1280x800-dark.png]=details.png
                  [installed-400x760-light.png]=installed.png [details-400x760-light.png]=details-phone.png
                  [home-400x760-dark.png]=home-phone-dark.png)
for saved in "${!shots[@]}"; do
  if [ -f "$build/tests/screenshots/$saved" ]; then
    cp "$build/tests/screenshots/$saved" "docs/screenshots/${shots[$saved]}"
    echo "docs/screenshots/${shots[$saved]}"
  else
    echo "the test saved no $saved; docs/screenshots/${shots[$saved]} is left as it was" >&2
  fi
done
