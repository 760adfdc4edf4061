#!/usr/bin/env bash
# Builds the Debian package from a configured build folder into <build folder>/package, unpacks it
# into a scratch root and checks it there: it holds the program, the characters and what the desktop
# needs, lintian finds nothing wrong with it, its dependencies can be met on this machine, and the
# programs it holds answer without a display. The machine's own installation is left as it is.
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
expected=(bin/parlo bin/parlo-cli libexec/parlo/parlo-watch share/doc/parlo/copyright share/doc/parlo/changelog.gz
  share/lintian/overrides/parlo)
while IFS= read -r file; do expected+=("share/$file"); done < <(cd "$share" && find applications metainfo icons -type f)
while IFS= read -r file; do expected+=("share/$file.gz"); done < <(cd "$share" && find man -type f)
# The characters: their README, and each one made at build time from its source.
expected+=(share/parlo/characters/README.md)
while IFS= read -r name; do expected+=("share/parlo/characters/$name.acs"); done \
  < <(cd "$share/characters/source" && find . -name '*.character' -printf '%f\n' | sed 's/\.character$//')
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "holds no /usr/$file"
done

[[ ! -e $root/bin/parlo-watch ]] || fail "holds the helper parlo-watch among the commands"

# Debian's own checks: no error and no warning. Of the info-level ones, a missing hardening flag
# fails too; only the checked string functions (fortify) need optimisation, so a Debug build goes
# without them.
lintian_failed=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" || lintian_failed=1
cat "$scratch/lintian.log" "$scratch/lintian.err" | grep -v "running with root privileges" || true
allowed_hardening=none
[[ $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt") == Debug ]] && allowed_hardening=hardening-no-fortify-functions
missing_hardening=$(grep -E '^I: [^ ]+ hardening-' "$scratch/lintian.log" | grep -v " $allowed_hardening " || true)
if ((lintian_failed)) || [[ -n $missing_hardening ]]; then
  fail "lintian finds the faults above"
fi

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
# Run by hand, the helper says what it is for.
helper_says=$("$root/libexec/parlo/parlo-watch" --help 2>&1) && fail "parlo-watch --help succeeded"
[[ $helper_says == "parlo-watch is a helper of Parlo"* ]] || fail "parlo-watch run by hand said: $helper_says"
echo "package $deb: complete, installable here; $version"
