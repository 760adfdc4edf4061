#!/usr/bin/env bash
# Builds the Debian package from a configured build folder into <build folder>/package, unpacks it
# into a scratch root and checks it there: it holds the program, the characters and what the desktop
# needs, its dependencies can be met on this machine, and the program it holds answers --version
# without a display. The machine's own installation is left as it is.
#   check-package.sh <build folder>
set -euo pipefail
(($# == 1)) || { echo "usage: $0 <build folder>" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$build/package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
debs=("$out"/*.deb)
((${#debs[@]} == 1)) || { echo "expected one package in $out" >&2; exit 1; }
deb=${debs[0]}

fail() { echo "package $deb: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root/usr
# Everything under share/ in the sources, in its place.
share=$(cd "$(dirname "$0")/../share" && pwd)
expected=(bin/parlo bin/parlo-cli bin/parlo-watch share/doc/parlo/copyright)
while IFS= read -r file; do expected+=("share/$file"); done < <(cd "$share" && find applications metainfo icons man -type f)
while IFS= read -r file; do expected+=("share/parlo/$file"); done < <(cd "$share" && find characters -type f)
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "holds no /usr/$file"
done

# Found by dpkg-shlibdeps from the program's libraries, and all to be had here.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libqt6widgets6* && $depends == *libsmbclient* ]] || fail "depends on too little: $depends"
apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; fail "its dependencies cannot be met"; }

desktop-file-validate "$root/share/applications/parlo.desktop"
appstreamcli validate --no-net "$root/share/metainfo/org.parlo.Parlo.metainfo.xml" >/dev/null

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/parlo" --version)
[[ $version == "Parlo "* ]] || fail "its program answered --version with: $version"
# The command-line client needs no display and no widget library.
cli_version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/parlo-cli" --version)
[[ $cli_version == "parlo-cli "* ]] || fail "parlo-cli answered --version with: $cli_version"
if ldd "$root/bin/parlo-cli" | grep -q Widgets; then fail "parlo-cli links a widget library"; fi
echo "package $deb: complete, installable here; $version"
