#!/usr/bin/env bash
# Starts the built app many times, several at once, each up to its first
# painted rows and out again (--quit-after-first-paint), against one
# development server, and reports every start that did not end cleanly.
# Meant for shutdown faults that show once in hundreds of quits under load;
# build the tree first (any build type, with or without a sanitizer).
#
#   scripts/quit-stress.sh [BUILD_DIR] [STARTS] [AT_ONCE]
#
#   BUILD_DIR  the build folder (default build/release)
#   STARTS     how many starts in all (default 200)
#   AT_ONCE    how many run at the same time (default 8)
#
# Each start gets a profile of its own whose welcome pages were seen. The
# output of the starts that failed is kept in a folder named at the end,
# with a core dump beside it where the system writes them to the working
# folder (kernel.core_pattern "core"): `gdb BUILD_DIR/src/app/qinghe core`.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
starts=${2:-200}
at_once=${3:-8}
app="$(cd "$build" && pwd)/src/app/qinghe"
server_bin="$build/devserver/devserver"
for f in "$app" "$server_bin"; do
  [ -x "$f" ] || { echo "$f is missing: build $build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qinghe-quit-stress-XXXXXX")
server_pid=
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null' EXIT

"$server_bin" --port 0 --quiet --write-config "$work/settings.ini" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/settings.ini" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/settings.ini" ] || { echo "the development server did not start" >&2; exit 1; }

# The user-defaults store (format 1: magic, then a QDataStream QVariantMap)
# holding only the mark that the welcome pages were seen.
python3 - "$work/userdefaults.dat" <<'EOF'
import struct, sys
def qstring(s):
    b = s.encode('utf-16-be')
    return struct.pack('>I', len(b)) + b
key = 'QSNWelcomeViewControllerFristStartKey'
data = struct.pack('>I', 0x51480001) + struct.pack('>I', 1) + qstring(key)
data += struct.pack('>I', 10) + struct.pack('>b', 0) + qstring(key)  # QVariant(QString)
open(sys.argv[1], 'wb').write(data)
EOF

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-"*.info=false"}

one_start() {
  local i=$1 dir="$work/run-$1"
  mkdir -p "$dir/profile/data"
  cp "$work/userdefaults.dat" "$dir/profile/data/userdefaults.dat"
  (cd "$dir" && ulimit -c unlimited 2>/dev/null
   exec timeout 120 "$app" --config "$work/settings.ini" --profile "$dir/profile" --quit-after-first-paint \
     >"$dir/out.log" 2>&1)
  local rc=$?
  if [ "$rc" -eq 0 ] && grep -q "first rows painted" "$dir/out.log" \
     && ! grep -qE "ThreadSanitizer|AddressSanitizer|runtime error" "$dir/out.log"; then
    rm -rf "$dir"
  else
    echo "$rc" >"$dir/rc"
    echo "start $i: exit $rc" >&2
  fi
}
export -f one_start
export work app

seq 1 "$starts" | xargs -P "$at_once" -I{} bash -c 'one_start {}'

failed=$(find "$work" -maxdepth 1 -name 'run-*' -type d | wc -l)
echo "$starts starts, $at_once at once: $failed failed"
if [ "$failed" -gt 0 ]; then
  echo "their output: $work/run-*/out.log"
  exit 1
fi
rm -rf "$work"
