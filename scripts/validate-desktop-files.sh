#!/usr/bin/env bash
# Checks the installable desktop files with the distribution's tools: the desktop entry, the AppStream metainfo,
# the manual pages (read by man without a warning) and the bash completion (loads in bash).
# Usage: scripts/validate-desktop-files.sh BUILD_DATA_DIR APP_ID
set -euo pipefail
dir="$1"
id="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"

desktop-file-validate "$dir/$id.desktop"
appstreamcli validate --no-net --explain "$dir/$id.metainfo.xml"
for page in velmora.1 velmora-cli.1; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=100 man --warnings -l "$dir/$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
  fi
done
bash -n "$dir/velmora-cli.bash"
grep -q "<image>" "$dir/$id.metainfo.xml"
# The metainfo's screenshots are the ones kept in the repository.
for shot in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$dir/$id.metainfo.xml"); do
  [ -f "$here/docs/screenshots/$shot" ] || { echo "docs/screenshots/$shot is missing" >&2; exit 1; }
done
echo "desktop entry, metainfo, manual pages and completion are valid"
