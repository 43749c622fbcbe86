#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the running station need.
# Idempotent; run as root on Debian 12.
#   scripts/install-deps.sh            build and test machines (no display needed)
#   scripts/install-deps.sh --station  a station PC: the office with windows as well
set -euo pipefail
# Tickets left open for the operator and the print preview need the office with a window plug-in.
# Build and CI machines have no display and take the office without windows; the two conflict, so
# an office with windows that is already installed is kept (the tests run it headless too).
OFFICE=(libreoffice-calc-nogui)
if [ "${1:-}" = "--station" ]; then
  OFFICE=(libreoffice-calc libreoffice-gtk3)
elif dpkg-query -W -f='${Status}' libreoffice-core 2>/dev/null | grep -q "install ok installed"; then
  OFFICE=(libreoffice-calc)
fi
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxkbcommon-dev libqt6svg6
  libcurl4-openssl-dev libqrencode-dev libespeak-ng-dev espeak-ng-data
  libmodbus-dev libcpp-httplib-dev
  qt6-webengine-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  "${OFFICE[@]}" libreoffice-dev poppler-utils fonts-noto-cjk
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
