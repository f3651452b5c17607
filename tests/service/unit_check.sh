#!/usr/bin/env bash
# The package's systemd unit: systemd-analyze verifies it without a word, its sandbox
# keeps the exposure score low, and it holds the settings operators rely on.
#   unit_check.sh UNIT_FILE SHOPSERVER MAN_PAGE
set -euo pipefail
unit=$1 shop=$2 manpage=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# verify checks that the program exists and its manual is found: point both at the build.
sed "s|/usr/bin/shopserver|$shop|" "$unit" >"$tmp/shopserver.service"
mkdir -p "$tmp/man/man1"
cp "$manpage" "$tmp/man/man1/shopserver.1"
out=$(MANPATH="$tmp/man" systemd-analyze verify "$tmp/shopserver.service" 2>&1) || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify complains: $out"
# An exposure of 2.0 or more means a part of the sandbox went missing.
systemd-analyze security --offline=yes --threshold=20 "$tmp/shopserver.service" >"$tmp/security.txt" 2>&1 ||
  fail "exposure too high: $(tail -1 "$tmp/security.txt")"
for setting in DynamicUser=yes StateDirectory=shopserver ProtectSystem=strict NoNewPrivileges=yes KillSignal=SIGTERM \
               "ExecStart=/usr/bin/shopserver --config /etc/shopserver/shopserver.conf --api-key-file %d/api-key" \
               LoadCredential=api-key:/etc/shopserver/api-key; do
  grep -qxF "$setting" "$unit" || fail "the unit lacks $setting"
done
echo "unit: ok ($(tail -1 "$tmp/security.txt" | sed 's/.*level for [^:]*: //'))"
