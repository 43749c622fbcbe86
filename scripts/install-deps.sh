#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the running station need.
# Idempotent; run as root on Debian 12.
#   scripts/install-deps.sh            build and test machines
#   scripts/install-deps.sh --station  a station PC
set -euo pipefail
# The office with windows everywhere: it prints headless as well, and the tickets left open for
# the operator and the print preview need its window plug-in (the tests show them under Xvfb).
# It replaces the office without windows, which conflicts with it. A station PC also takes the
# desktop look. xdotool is the tests' hand on the office's windows (closing a print preview).
OFFICE=(libreoffice-calc xdotool)
if [ "${1:-}" = "--station" ]; then
  OFFICE+=(libreoffice-gtk3)
fi
# poppler-utils and zbar-tools let the tests read printed tickets back: their text, fonts and QR codes.
# The print system the tickets print on (the server, its client tools, filters and the sample
# drivers, among them Generic PostScript and the 24-pin dot-matrix printer): a station prints on
# its queues, and the tests start a print server of their own with such queues on files.
PRINTING=(cups cups-daemon cups-client cups-filters ghostscript)
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxkbcommon-dev libxcb1-dev libqt6svg6 qt6-translations-l10n
  libcurl4-openssl-dev libqrencode-dev libespeak-ng-dev espeak-ng-data
  libmodbus-dev libcpp-httplib-dev
  qt6-webengine-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  "${OFFICE[@]}" libreoffice-dev poppler-utils fonts-noto-cjk zbar-tools
  "${PRINTING[@]}"
  xvfb xauth dbus-daemon
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
