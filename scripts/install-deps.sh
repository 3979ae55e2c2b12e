#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Tolvex. Idempotent.
set -euo pipefail
PKGS=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libsqlcipher-dev sqlcipher
  libzbar-dev zbar-tools
  libpoppler-cpp-dev poppler-utils libqpdf-dev
  libssl-dev openssl
  libzip-dev libxlsxwriter-dev
  fonts-liberation2
  xvfb xauth imagemagick
  python3 clang-format
  dpkg-dev desktop-file-utils
  qtkeychain-qt6-dev
  qt6-translations-l10n
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
