#!/usr/bin/env bash
# Builds the Debian package and checks what it holds and what it depends on.
#   package_contents.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/*.deb | head -1)
[ -f "$deb" ] || fail "no package built"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The linked libraries, found by dpkg-shlibdeps, not listed by hand.
for lib in libcurl4 libsqlite3-0 libsodium23 libcairo2 libpango-1.0-0 libsdl2-2.0-0 libpng16-16; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/shopclient ./usr/bin/shopserver ./usr/share/applications/org.kitshop.shopclient.desktop \
         ./usr/share/shopclient/assets/scenes/index.json ./usr/share/man/man1/shopclient.1; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
echo "package: ok ($(basename "$deb"))"
