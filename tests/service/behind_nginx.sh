#!/usr/bin/env bash
# Two shops on one PostgreSQL database behind nginx, set up as the server README's
# "Running as a service" section says, driven through nginx like the app would:
#   scripts/with-postgres.sh tests/service/behind_nginx.sh SHOPSERVER
# Both shops take requests; a customer registered on one is served by the other; a
# picture answers 304 and ranges through the proxy; one shop stopped with SIGTERM while
# carts are being filled loses no request and adds nothing twice.
set -euo pipefail
shop=$1
[ -n "${SHOP_TEST_POSTGRES:-}" ] || { echo "run through scripts/with-postgres.sh" >&2; exit 2; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is missing (Debian package nginx-light; scripts/install-deps.sh installs it)" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  [ -f "$tmp/nginx.pid" ] && kill -TERM "$(cat "$tmp/nginx.pid")" 2>/dev/null || true
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  psql -q "$SHOP_TEST_POSTGRES/postgres" -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
db=shop_nginx_$$
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$tmp"/*.log; do echo "== $f" >&2; tail -15 "$f" >&2; done
  exit 1
}

psql -q "$SHOP_TEST_POSTGRES/postgres" -c "CREATE DATABASE $db" >/dev/null
key=nginx-test-key-0000-0000-0000-000000000000
umask 077
echo "$key" >"$tmp/api-key"

# The shops: one config file each, as /etc/shopserver/shopserver.conf would be on two machines.
ports=()
for i in 1 2; do
  cat >"$tmp/shop$i.conf" <<CONF
db = $SHOP_TEST_POSTGRES/$db
host = 127.0.0.1
port = 0
seed = true
code-key-file = $tmp/code.key
outbox = $tmp/outbox.txt
CONF
  "$shop" --config "$tmp/shop$i.conf" --api-key-file "$tmp/api-key" >"$tmp/shop$i.out" 2>"$tmp/shop$i.log" &
  pids+=($!)
done
for i in 1 2; do
  for _ in $(seq 600); do grep -q "listening on" "$tmp/shop$i.out" && break; sleep 0.1; done
  line=$(head -1 "$tmp/shop$i.out")
  [[ $line =~ ^listening\ on\ http://127\.0\.0\.1:([0-9]+)/api/$ ]] || fail "shop $i did not start: $line"
  ports+=("${BASH_REMATCH[1]}")
done

# nginx in front, with the README's proxy settings and throwaway paths of its own.
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
started=""
for attempt in 1 2 3 4 5 6; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  cat >"$tmp/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events {}
http {
  access_log $tmp/nginx-access.log;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;

  upstream shop {
    server 127.0.0.1:${ports[0]} max_fails=1 fail_timeout=10s;
    server 127.0.0.1:${ports[1]} max_fails=1 fail_timeout=10s;
    keepalive 16;
  }
  server {
    listen 127.0.0.1:$port;
    client_max_body_size 1m;
    location / {
      proxy_pass http://shop;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$http_host;
      proxy_next_upstream error timeout http_503;
    }
  }
}
CONF
  if "$nginx" -c "$tmp/nginx.conf" -p "$tmp" 2>"$tmp/nginx-start.log"; then started=yes; break; fi
done
[ -n "$started" ] || fail "nginx did not start: $(cat "$tmp/nginx-start.log")"
base=http://127.0.0.1:$port

form() {  # form PATH NAME=VALUE...: the app's form POST through nginx; prints the reply's JSON
  local path=$1; shift
  local args=(--data-urlencode "content_type=application/x-www-form-urlencoded" --data-urlencode "Api=$key")
  for f in "$@"; do args+=(--data-urlencode "$f"); done
  curl -sS --max-time 30 "${args[@]}" "$base/api/$path"
}
json() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }

[ "$(curl -sS "$base/healthz")" = "ok" ] || fail "/healthz through nginx"

# A customer registered through the proxy, whichever shop takes each request.
[ "$(form sendsms phone=09125550000 type=0 | json 'd["status"]')" = "200" ] || fail "sendsms"
code=$(awk '$1 == "09125550000" {c = $2} END {print c}' "$tmp/outbox.txt")
user=$(form register phone=09125550000 email= fname=Mina lname= reg_id=placeholderid password=secret1 address= postal= \
         state_ID= citys_ID= token="$code" | json 'd["data"]["user_ID"]') || fail "register"

# Adds from eight clients at once: every one answered, none lost.
seq 40 | xargs -P 8 -I{} bash -c "$(declare -f form); key=$key base=$base form add_cart user_id=$user product_id=148 count=1" \
  >"$tmp/adds.json" || fail "an add went unanswered"
oks() { grep -o '"status":"[0-9]*"' "$1" | grep -c '"200"' || true; }
[ "$(oks "$tmp/adds.json")" = 40 ] || fail "$(oks "$tmp/adds.json") of 40 adds answered 200"
count() { form get_cart user_id="$user" limit= offset= | json 'sum(int(l["count"]) for l in d["data"])'; }
[ "$(count)" = 40 ] || fail "the cart holds $(count), not 40"
for i in 1 2; do
  grep -q "POST /api/add_cart 200" "$tmp/shop$i.log" || fail "shop $i took no add: nginx did not share the load"
done

# Pictures through the proxy keep their validators and ranges.
picture=$base/pictures/products/148/1.jpg
etag=$(curl -sS -o /dev/null -D - "$picture" | awk -F': ' 'tolower($1) == "etag" {print $2}' | tr -d '\r')
[ -n "$etag" ] || fail "no ETag through nginx"
[ "$(curl -sS -o /dev/null -w '%{http_code}' -H "If-None-Match: $etag" "$picture")" = 304 ] || fail "no 304 through nginx"
[ "$(curl -sS -o "$tmp/part" -w '%{http_code}' -H 'Range: bytes=10-19' "$picture")" = 206 ] || fail "no 206 through nginx"
[ "$(stat -c %s "$tmp/part")" = 10 ] || fail "the range has $(stat -c %s "$tmp/part") bytes"

# One shop stops (as a package upgrade or a reboot would) while a client keeps adding.
(for _ in $(seq 60); do form add_cart user_id="$user" product_id=149 count=1; echo; sleep 0.02; done) >"$tmp/rolling.json" &
adder=$!
sleep 0.4
kill -TERM "${pids[0]}"
wait "${pids[0]}" || fail "the stopped shop exited with $?"
grep -q "stopped" "$tmp/shop1.log" || fail "shop 1 did not drain"
wait $adder
answered=$(oks "$tmp/rolling.json")
[ "$answered" = 60 ] || fail "$answered of 60 adds answered during the stop"
added=$(form get_cart user_id="$user" limit= offset= | json 'sum(int(l["count"]) for l in d["data"] if str(l["id"]) == "149")')
[ "$added" = 60 ] || fail "the cart holds $added of product 149 after 60 adds"
[ "$(curl -sS "$base/healthz")" = "ok" ] || fail "/healthz through nginx with one shop left"
echo "two shops behind nginx: ok"
