#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the running station need.
# Idempotent; run as root on Debian 12.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libxkbcommon-dev libqt6svg6
  libcurl4-openssl-dev libqrencode-dev libespeak-ng-dev espeak-ng-data
  libmodbus-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libreoffice-calc-nogui libreoffice-dev poppler-utils fonts-noto-cjk
  xvfb xauth
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
