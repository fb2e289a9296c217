#!/bin/sh
# Installs the build into a temporary prefix and plays the installed demo headless with the
# installed engine; then builds the Debian package and plays the demo from its unpacked files.
# Usage: install_test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KESTROVAN_LOCK_DIR="$work/lock" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
p="$work/prefix"
for f in bin/kestrovan bin/kvtool share/man/man6/kestrovan.6 share/man/man1/kvtool.1 \
         share/applications/kestrovan.desktop share/icons/hicolor/scalable/apps/kestrovan.svg \
         share/metainfo/org.kestrovan.Kestrovan.metainfo.xml include/kestrovan/plugin.h \
         share/kestrovan/demo/0.txt; do
  [ -e "$p/$f" ] || fail "not installed: $f"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$p/share/applications/kestrovan.desktop"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$p/share/metainfo/org.kestrovan.Kestrovan.metainfo.xml" >"$work/as.txt" 2>&1 ||
    { cat "$work/as.txt"; fail "metainfo"; }
fi
if command -v groff >/dev/null; then
  for m in "$p/share/man/man6/kestrovan.6" "$p/share/man/man1/kvtool.1"; do
    warnings=$(groff -man -Tutf8 -ww -z "$m" 2>&1)
    [ -z "$warnings" ] || fail "$m: $warnings"
  done
fi
"$p/bin/kvtool" 2>/dev/null && fail "kvtool without arguments should fail"

# The demo is installed where a player cannot write: the saves go to the data folder.
chmod -R a-w "$p/share/kestrovan/demo"
play() {
  # The demo draws with two plug-ins from its own folder, so the run gives its consent.
  "$1" --headless --auto --allow-plugins --events "$work/events.jsonl" "$2" || fail "$1 on $2 exited with $?"
  grep -q '"event":"exit","t":[0-9]*,"code":0' "$work/events.jsonl" || fail "no clean exit in the transcript"
  [ "$(grep -c '"event":"text"' "$work/events.jsonl")" -gt 10 ] || fail "the demo showed almost no text"
}
play "$p/bin/kestrovan" "$p/share/kestrovan/demo"
chmod -R u+w "$p"

# The Debian package: its dependencies come from the programs' shared libraries.
command -v dpkg-shlibdeps >/dev/null || { echo "skipped the package: dpkg-shlibdeps is missing"; exit 0; }
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null) || fail "cpack"
deb=$(ls "$work"/deb/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libsdl2' || fail "no SDL in the dependencies: $depends"
echo "$depends" | grep -q 'libc6' || fail "no C library in the dependencies: $depends"
dpkg-deb -x "$deb" "$work/root"
play "$work/root/usr/bin/kestrovan" "$work/root/usr/share/kestrovan/demo"
echo "ok: installed and packaged; Depends: $depends"
