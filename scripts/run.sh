#!/usr/bin/env bash
# Installs what is missing, builds the app and the development server, starts
# the server on a free loopback port and runs the app against it. The server
# stops when the app quits. Extra arguments go to the app.
#
#   QH_JOBS          parallel build jobs (default: all cores)
#   QH_PROFILE_DIR   where the app keeps what it stores (default
#                    ~/.local/share/qinghe-dev); a fresh folder shows the
#                    first start (welcome pages) again
#   QH_RUN_BUILD_DIR build folder (default build/run)
#   QH_SCREEN        the phone screen shown: 375x667 (default), 320x480,
#                    320x568 or 414x736
#   QH_SERVER_ACCOUNTS where the development server keeps, from one run to
#                    the next, its logins, the accounts made with 注册 and
#                    what their users did (follows, favourites, history,
#                    comments, likes, messages, blocks, avatars) (default
#                    ~/.local/share/qinghe-dev-server/accounts.json); one
#                    server at a time keeps a file
set -euo pipefail
cd "$(dirname "$0")/.."

screen=${QH_SCREEN:-}
case "$screen" in
  ""|375x667|320x480|320x568|414x736) ;;
  *) echo "QH_SCREEN=$screen is not a screen the app knows: use 375x667, 320x480, 320x568 or 414x736" >&2; exit 2 ;;
esac

# Checked first: no point in a long build that cannot be shown.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the app on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run it in a desktop session, or without a window: QT_QPA_PLATFORM=offscreen $0" >&2
  exit 3
fi

build=${QH_RUN_BUILD_DIR:-build/run}
profile=${QH_PROFILE_DIR:-$HOME/.local/share/qinghe-dev}
accounts=${QH_SERVER_ACCOUNTS:-$HOME/.local/share/qinghe-dev-server/accounts.json}
app="$build/src/app/qinghe"

# A second run answers before it installs or builds anything. While an app
# runs on this profile it is handed this run's links, as a second start of
# the app hands them (an app built before it could be asked only to hand
# over is left to the build).
help=
[ -x "$app" ] && help=$("$app" --help 2>/dev/null || true)
if [[ "$help" == *--hand-over* ]]; then
  handed=0
  "$app" --hand-over --profile "$profile" "$@" || handed=$?
  case "$handed" in
    0)
      echo "qinghe already runs on $profile and took what this run was given (QH_PROFILE_DIR=\$(mktemp -d) $0 runs another)"
      exit 0 ;;
    1) ;; # none runs there: this run starts one
    *) exit "$handed" ;; # it said why
  esac
fi
# No app runs there, and another run's server keeps the accounts file: its
# server holds the file's lock (the kernel's, which goes with the process)
# until it ends.
if [ -e "$accounts.lock" ] && ! flock -n "$accounts.lock" true 2>/dev/null; then
  holder=$(head -n 1 "$accounts.lock" 2>/dev/null || true)
  echo "A development server (process ${holder:-unknown}) keeps its accounts in $accounts, and no qinghe runs" >&2
  echo "on $profile. Quit the app of that server's ./scripts/run.sh (the server ends with it), or give this run" >&2
  echo "its own:" >&2
  echo "QH_SERVER_ACCOUNTS=\$HOME/.local/share/qinghe-dev-server/second.json QH_PROFILE_DIR=\$HOME/.local/share/qinghe-dev-second $0" >&2
  exit 1
fi

./scripts/install-deps.sh

jobs=${QH_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQH_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target qinghe devserver devserver_media

state=$(mktemp -d)
server_pid=
rtmp_pid=
trap 'kill "$server_pid" $rtmp_pid 2>/dev/null || true; wait "$server_pid" $rtmp_pid 2>/dev/null || true; rm -rf "$state"' EXIT
# Outside a desktop session Qt would make its runtime folder in TMPDIR and
# leave it there: this run's goes with the run.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$state/runtime"
  export XDG_RUNTIME_DIR="$state/runtime"
fi

# The RTMP server that live broadcasts started in the app push to.
rtmp_args=()
if command -v nginx >/dev/null && [ -f /usr/lib/nginx/modules/ngx_rtmp_module.so ]; then
  scripts/rtmp-server.sh "$state/rtmp" >"$state/rtmp.log" 2>&1 &
  rtmp_pid=$!
  for _ in $(seq 1 100); do [ -s "$state/rtmp/rtmp.url" ] && break; sleep 0.1; done
  [ -s "$state/rtmp/rtmp.url" ] && rtmp_args=(--rtmp "$(cat "$state/rtmp/rtmp.url")")
else
  echo "nginx with the RTMP module is missing: live broadcasts will have nowhere to go" >&2
fi

"$build/devserver/devserver" --port 0 --write-config "$state/settings.ini" --keep-accounts "$accounts" \
  "${rtmp_args[@]}" >"$state/server.log" 2>&1 &
server_pid=$!
server_ended() {
  cat "$state/server.log" >&2
  if grep -q "kept by another development server" "$state/server.log"; then
    echo "Another ./scripts/run.sh keeps its server's accounts in $accounts. Quit that one, or give this one" >&2
    echo "its own: QH_SERVER_ACCOUNTS=\$HOME/.local/share/qinghe-dev-server/second.json QH_PROFILE_DIR=\$HOME/.local/share/qinghe-dev-second $0" >&2
  fi
  exit 1
}
for _ in $(seq 1 100); do
  [ -s "$state/settings.ini" ] && break
  kill -0 "$server_pid" 2>/dev/null || server_ended
  sleep 0.1
done
[ -s "$state/settings.ini" ] || { echo "the development server did not start" >&2; cat "$state/server.log" >&2; exit 1; }
head -n 1 "$state/server.log"
if [ -n "$screen" ]; then
  sed -i "/^\[screen\]/,/^\[/ s/^size=.*/size=$screen/" "$state/settings.ini"
  echo "screen: $screen"
fi

echo "profile: $profile (QH_PROFILE_DIR=\$(mktemp -d) $0 shows the first start again)"
"$app" --config "$state/settings.ini" --profile "$profile" "$@"
