#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL server of its own:
#   scripts/with-postgres.sh COMMAND [ARGS...]
# initdb and pg_ctl in a temporary folder, on a free loopback port, with
# trust authentication for the user "shop" on loopback only. The command finds
# the server in SHOP_TEST_POSTGRES ("postgresql://shop@127.0.0.1:PORT", no
# database: append "/postgres" or a database of its own). The server and its
# folder are gone when the command ends, whichever way it ends.
# PostgreSQL refuses to run as root; as root the server runs as the
# unprivileged user "shoptest-pg" (made when missing, or "nobody" if it cannot be).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

bindir=""
if command -v pg_config >/dev/null && [ -x "$(pg_config --bindir)/initdb" ]; then
  bindir=$(pg_config --bindir)
else
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ]; then bindir=$d; break; fi
  done
fi
if [ -z "$bindir" ]; then
  echo "$0: PostgreSQL's initdb was not found (Debian package postgresql; scripts/install-deps.sh --tests installs it)" >&2
  exit 1
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  user=shoptest-pg
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null || user=nobody
  fi
  as_user=(runuser -u "$user" --)
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/shop-pg.XXXXXX")
cleanup() {
  "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
if [ ${#as_user[@]} -gt 0 ]; then chown "${as_user[2]}" "$dir"; fi
chmod 700 "$dir"

"${as_user[@]}" "$bindir/initdb" -D "$dir/data" -U shop --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}

# A port nobody listens on; if another process takes it first, try again.
started=""
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  # Throwaway data: no fsync; sockets only on loopback and in the folder.
  if "${as_user[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-p $port -c listen_addresses=127.0.0.1 -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
      start >/dev/null 2>&1; then
    started=yes
    break
  fi
done
if [ -z "$started" ]; then
  echo "$0: the PostgreSQL server did not start" >&2
  cat "$dir/server.log" >&2 || true
  exit 1
fi

export SHOP_TEST_POSTGRES="postgresql://shop@127.0.0.1:$port"
set +e
"$@"
status=$?
set -e
exit $status
