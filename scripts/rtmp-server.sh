#!/usr/bin/env bash
# Starts the development RTMP server (nginx with the RTMP module) on free
# loopback ports and keeps it running until it is stopped.
#
#   scripts/rtmp-server.sh STATE_DIR
#
# Writes STATE_DIR/rtmp.url ("rtmp://127.0.0.1:PORT/live", where live
# channels push) and STATE_DIR/stat.url (nginx's statistics page) once the
# server answers. A port another program takes between the probe and
# nginx's bind is probed afresh, a few times.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "$1")
mkdir -p "$dir"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
# The statistics page, or nothing while it does not answer.
stat_page() {
  python3 -c 'import sys, urllib.request
try: print(urllib.request.urlopen(sys.argv[1], timeout=1).read().decode())
except Exception: pass' "$1"
}

nginx_pid=
trap '[ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true' EXIT
trap 'exit 143' TERM INT

for attempt in 1 2 3 4 5; do
  rtmp_port=$(free_port)
  http_port=$(free_port)
  [ "$rtmp_port" != "$http_port" ] || continue
  sed -e "s|@DIR@|$dir|g" -e "s|@RTMP_PORT@|$rtmp_port|g" -e "s|@HTTP_PORT@|$http_port|g" \
    devserver/rtmp/nginx.conf.in >"$dir/nginx.conf"
  nginx -p "$dir" -c "$dir/nginx.conf" >"$dir/nginx.out" 2>&1 &
  nginx_pid=$!
  # Up once the statistics page answers from this very process: another
  # server that holds the port would answer with its own pid.
  up=
  for _ in $(seq 1 100); do
    kill -0 "$nginx_pid" 2>/dev/null || break
    if stat_page "http://127.0.0.1:$http_port/stat" | grep -q "<pid>$nginx_pid</pid>"; then
      up=1
      break
    fi
    sleep 0.1
  done
  if [ -n "$up" ]; then
    echo "rtmp://127.0.0.1:$rtmp_port/live" >"$dir/rtmp.url"
    echo "http://127.0.0.1:$http_port/stat" >"$dir/stat.url"
    cat "$dir/nginx.out"
    status=0
    wait "$nginx_pid" || status=$?
    nginx_pid=
    exit "$status"
  fi
  kill "$nginx_pid" 2>/dev/null || true
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
  if grep -q "Address already in use" "$dir/nginx.out"; then
    echo "rtmp-server: a port was taken (attempt $attempt), trying others" >&2
    continue
  fi
  cat "$dir/nginx.out" >&2
  echo "rtmp-server: nginx did not start" >&2
  exit 1
done
echo "rtmp-server: no free ports after 5 attempts" >&2
exit 1
