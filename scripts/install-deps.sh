#!/usr/bin/env bash
# Installs every build and test dependency that is missing, with apt-get.
# Idempotent and quiet when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libpcre2-dev libicu-dev libxxhash-dev
  googletest libgtest-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  libcurl4-openssl-dev ca-certificates libglib2.0-dev libsystemd-dev
  libcpp-httplib-dev libssl-dev
  nlohmann-json3-dev patch git
  fonts-dejavu-core
  locales
  acl
  # The tests render the manual page, validate the desktop file and run
  # README's examples (ripgrep's rg among them).
  groff-base man-db desktop-file-utils ripgrep
  # The Debian package: made by cpack (file and dpkg-dev read the programs'
  # dependencies), checked by lintian and appstreamcli.
  file dpkg-dev lintian appstream
  # The screen-reader walk: an X server, a window manager, the session and
  # accessibility buses and their Python binding.
  xvfb xauth openbox dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
