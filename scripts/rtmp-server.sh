#!/usr/bin/env bash
# Starts the development RTMP server (nginx with the RTMP module) on free
# loopback ports and keeps it in the foreground until it is stopped.
#
#   scripts/rtmp-server.sh STATE_DIR
#
# Writes STATE_DIR/rtmp.url ("rtmp://127.0.0.1:PORT/live", where live
# channels push) and STATE_DIR/stat.url (nginx's statistics page).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "$1")
mkdir -p "$dir"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
rtmp_port=$(free_port)
http_port=$(free_port)
sed -e "s|@DIR@|$dir|g" -e "s|@RTMP_PORT@|$rtmp_port|g" -e "s|@HTTP_PORT@|$http_port|g" \
  devserver/rtmp/nginx.conf.in >"$dir/nginx.conf"
echo "rtmp://127.0.0.1:$rtmp_port/live" >"$dir/rtmp.url"
echo "http://127.0.0.1:$http_port/stat" >"$dir/stat.url"
exec nginx -p "$dir" -c "$dir/nginx.conf"
