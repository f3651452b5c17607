#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed app from there, far from
# the source tree, with the XDG folders pointed at a scratch home.
#   install_and_run.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/shopclient bin/shopserver \
         share/shopclient/assets/scenes/index.json \
         share/applications/org.kitshop.shopclient.desktop \
         share/metainfo/org.kitshop.shopclient.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.kitshop.shopclient.svg \
         share/icons/hicolor/48x48/apps/org.kitshop.shopclient.png \
         share/icons/hicolor/256x256/apps/org.kitshop.shopclient.png \
         share/icons/hicolor/16x16/apps/org.kitshop.shopclient.png \
         share/icons/hicolor/24x24/apps/org.kitshop.shopclient.png \
         share/man/man1/shopclient.1.gz share/man/man1/shopserver.1.gz \
         share/doc/shopclient/copyright share/doc/shopclient/changelog.gz \
         lib/systemd/system/shopserver.service etc/shopserver/shopserver.conf; do
  [ -f "$prefix/$f" ] || fail "the install lacks $f"
done

# The link handler: with the prefix on XDG_DATA_DIRS, kitshop: links open with the app.
update-desktop-database "$prefix/share/applications"
handler=$(env -i PATH="$PATH" HOME="$tmp/mime-home" XDG_DATA_DIRS="$prefix/share" xdg-mime query default x-scheme-handler/kitshop)
[ "$handler" = "org.kitshop.shopclient.desktop" ] || fail "kitshop: links open with '$handler'"

[ "$("$prefix/bin/shopclient" --version)" = "shopclient $version" ] || fail "shopclient --version"
[ "$("$prefix/bin/shopserver" --version)" = "shopserver $version" ] || fail "shopserver --version"

export HOME=$tmp/home XDG_DATA_HOME=$tmp/xdg-data XDG_CACHE_HOME=$tmp/xdg-cache XDG_CONFIG_HOME=$tmp/xdg-config
mkdir -p "$HOME"
before=$(find "$prefix" | sort)
cd /
"$prefix/bin/shopclient" --headless --seconds 4 --size 270x480 --screenshot "$tmp/shot.png" 2>"$tmp/err.log" \
  || { cat "$tmp/err.log" >&2; fail "the installed app did not run"; }
[ -s "$tmp/shot.png" ] || fail "no screenshot"
grep -q "assets from $prefix/share/shopclient/assets" "$tmp/err.log" || fail "assets were not found under the prefix"
grep -q "media from $prefix/share/shopclient/media" "$tmp/err.log" || fail "the media were not taken from the prefix"
[ -f "$XDG_DATA_HOME/shopclient/prefs.sqlite" ] || fail "no preferences in \$XDG_DATA_HOME"
[ "$before" = "$(find "$prefix" | sort)" ] || fail "the app wrote into its install prefix"

# Settings come from $XDG_CONFIG_HOME: a broken file there stops the start with its name.
mkdir -p "$XDG_CONFIG_HOME/shopclient"
echo '{ broken' > "$XDG_CONFIG_HOME/shopclient/settings.json"
if "$prefix/bin/shopclient" --headless --seconds 1 2>"$tmp/err2.log"; then fail "a broken settings file was not read"; fi
grep -q "xdg-config/shopclient/settings.json" "$tmp/err2.log" || fail "the error does not name the settings file"
echo "install and run: ok"
