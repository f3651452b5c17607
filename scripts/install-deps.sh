#!/usr/bin/env bash
# Installs the Debian packages the build and the app need.
#   install-deps.sh          to build and run the app
#   install-deps.sh --tests  also what only the test suite needs (a PostgreSQL server, a
#                            virtual X display, a session bus and the screen reader's client)
# Safe to run again: apt skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libcurl4-openssl-dev libsqlite3-dev libpq-dev libsodium-dev
  libspdlog-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev libboost-dev
  libcairo2-dev libpango1.0-dev libsdl2-dev libatk1.0-dev libatk-bridge2.0-dev
  libjpeg-dev libpng-dev libpcre2-dev libzip-dev
  libmpv-dev libsdl2-mixer-dev ffmpeg espeak-ng
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libglm-dev libtinygltf-dev python3
  fonts-noto-ui-core fonts-noto-core fonts-farsiweb fontconfig
  desktop-file-utils appstream dpkg-dev file xdg-utils chromium lintian
  nginx-light systemd curl
  clang libclang-rt-14-dev
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(postgresql xvfb xauth x11-utils xdotool xclip dbus at-spi2-core python3-pyatspi)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
