#!/usr/bin/env bash
# Installs the Debian packages Parlo needs, where they are missing.
#   deps.sh run      what building and running Parlo need
#   deps.sh package  that, and what building its Debian package needs
#   deps.sh test     all that, and what the tests need: the Samba server, GoogleTest, a virtual
#                    display, the desktop files' and the package's checkers (lintian), a
#                    message bus of their own and clang with libFuzzer for the character
#                    reader's fuzz run
# The samba package starts the system's own smbd (on port 445, for good, on a systemd machine), so
# only the test run installs it.
set -euo pipefail
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-l10n-tools qt6-tools-dev libgl-dev libxcb1-dev qtkeychain-qt6-dev
  libsmbclient-dev libkrb5-dev libespeak-ng-dev qt6-wayland
  fonts-dejavu-core
)
package_packages=(dpkg-dev file)
test_packages=(
  samba smbclient
  libgtest-dev locales
  espeak-ng
  xvfb xauth xdotool imagemagick
  desktop-file-utils appstream groff-base lintian
  dbus-daemon
  clang-14 libclang-rt-14-dev
)
case ${1:-} in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|package|test" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
