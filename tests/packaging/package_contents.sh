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
         ./usr/share/shopclient/assets/scenes/index.json ./usr/share/man/man1/shopclient.1.gz \
         ./usr/share/man/man1/shopserver.1.gz ./usr/share/doc/shopclient/copyright ./usr/share/doc/shopclient/changelog.gz \
         ./usr/lib/systemd/system/shopserver.service ./etc/shopserver/shopserver.conf \
         ./usr/share/icons/hicolor/16x16/apps/org.kitshop.shopclient.png \
         ./usr/share/icons/hicolor/24x24/apps/org.kitshop.shopclient.png; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/shopserver/shopserver.conf ] ||
  fail "the config file is not a conffile"

# Lintian: no error or warning, and the hardening it reports as information (checked
# buffer functions, symbols bound at start) present in both programs.
report=$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EWI]: ' || true)
echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
if grep -qE 'hardening-no-(fortify-functions|bindnow|relro|pie)' <<<"$report"; then fail "a program lacks hardening"; fi
echo "package: ok ($(basename "$deb"))"
