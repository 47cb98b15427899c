#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-httpserver-dev qt6-tools-dev qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qttest
  qcoro-qt6-dev libsimdjson-dev libmd4c-dev libmd4c-html0-dev libbenchmark-dev
  dbus fonts-material-design-icons-iconfont libgl-dev
  fonts-droid-fallback  # the full-width characters of the dialogs' emoticon titles
  xdg-utils  # xdg-open: hands a downloaded package to the desktop's handler for its type
  python3  # generates the manual pages and the sample repository for another port
  man-db desktop-file-utils appstream  # the manual pages are checked; the desktop files are validated
  qml6-module-qt-labs-folderlistmodel  # the folder dialog's own implementation (where the desktop has none)
  qt6-translations-l10n  # Qt's own texts (the folder dialog's buttons) in Russian
  libsodium-dev  # checks the signatures of signed repositories
  zlib1g-dev  # the checksum of the saved copies of repository indexes
  libssl-dev  # the SHA-256 of downloaded packages (OpenSSL's libcrypto, with the processor's SHA instructions)
  minisign  # signs the test repositories (tests/fixtures/signed/make.sh)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
