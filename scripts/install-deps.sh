#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build and test, and only those missing,
# so a second run costs one dpkg query.
set -euo pipefail

BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config python3 ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libturbojpeg0-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libmpv-dev libasound2-dev libpipewire-0.3-dev
  libavahi-client-dev libnatpmp-dev libminiupnpc-dev libsecret-1-dev
  zlib1g-dev libssl-dev libpng-dev freeglut3-dev libxkbcommon-dev libxkbcommon-x11-dev libx11-dev libxcb1-dev
  libxfixes-dev libxtst-dev
  libxss-dev libxml2-dev
  librsvg2-bin dpkg-dev file
)

TEST_PACKAGES=(
  xvfb xauth libgl1-mesa-dri
  tigervnc-standalone-server tigervnc-tools x11vnc
  stunnel4 openssh-server openssh-client
  avahi-daemon avahi-utils dbus iproute2 nftables
  gnome-keyring libsecret-tools ffmpeg
  procps openssl microsocks xdotool libxml2-utils
  x11-xserver-utils x11-apps x11-xkb-utils xterm xclip ffmpegthumbnailer clang libclang-rt-14-dev
  x11-utils xinput desktop-file-utils
  miniupnpd-nftables natpmpc miniupnpc
  lintian man-db
)

missing_packages() {
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || echo "$package"
  done
}

main() {
  local wanted=("${BUILD_PACKAGES[@]}")
  [ "${1:-}" = --with-test-peers ] && wanted+=("${TEST_PACKAGES[@]}")
  local missing
  missing=$(missing_packages "${wanted[@]}")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages (run as root to install them):" $missing >&2
    return 1
  fi
  echo "Installing:" $missing
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
}

main "$@"
