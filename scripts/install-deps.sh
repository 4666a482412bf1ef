#!/usr/bin/env bash
# Installs the Debian packages Brimvale builds, runs and tests with, skipping those already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite qt6-svg-dev libqt6svg6 libgl-dev
  qt6-charts-dev libqt6opengl6-dev
  qt6-l10n-tools
  libsqlite3-dev sqlite3 libicu-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc
  fonts-thai-tlwg
  poppler-utils qpdf libbenchmark-dev libharfbuzz-dev
  xvfb xauth libxcb1-dev
  libqrencode-dev zbar-tools
  libqt6sql6-psql libpq-dev postgresql odbc-postgresql
  qt6-websockets-dev libqt6websockets6 libssl-dev openssl
  libsodium-dev
  xdotool libfaketime x11-utils
  dpkg-dev fakeroot lintian appstream desktop-file-utils help2man mmdebstrap
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
