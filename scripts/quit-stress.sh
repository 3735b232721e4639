#!/usr/bin/env bash
# Starts the built app many times, several at once, each up to its first
# painted rows and out again (--quit-after-first-paint), against one
# development server, and reports every start that did not end cleanly.
# Meant for start-up and shutdown faults that show once in hundreds of
# starts under load; build the tree first (any build type, with or without a
# sanitizer).
#
#   scripts/quit-stress.sh [BUILD_DIR] [STARTS] [AT_ONCE]
#
#   BUILD_DIR  the build folder (default build/release)
#   STARTS     how many starts in all (default 200)
#   AT_ONCE    how many run at the same time (default 8)
#
#   QH_BUSY_LOOPS=N       N busy shell loops run beside the starts (default 0)
#   QH_STACK_AFTER=S      a start that has not painted after S seconds gets
#                         a stack of every thread taken with gdb (default 60)
#   QH_KILL_AFTER=S       a start still running after S seconds is ended,
#                         with a stack first (default 180)
#   QH_STRESS_PROFILE=DIR every start uses this one profile instead of a
#                         fresh one each (with AT_ONCE 1: starts in a row)
#   QH_STRESS_FIRST_FAULTS="ROUTE=KIND[:CODE] ..."  faults of the
#                         development server for the first start only
#                         (e.g. "Discover&a=index=errcode:3"); later starts
#                         find the service well again
#
# Each start gets a profile of its own whose welcome pages were seen. The
# output of the starts that failed is kept in a folder named at the end,
# with a core dump beside it where the system writes them to the working
# folder (kernel.core_pattern "core"): `gdb BUILD_DIR/src/app/qinghe core`.
# At the end: how many starts failed, how many handed over to a start that
# ran on the same profile (QH_STRESS_PROFILE) and ended, as a second start
# does, how many showed the welcome pages (their first-start mark was not
# read), how many needed a stack, and the times to the first painted rows
# (median and longest). A start is told handed over by its log line
# "handed over to the running app" (QT_LOGGING_RULES keeps qinghe.app.info,
# as it does unless set otherwise).
# It stops at its first failure of its own (a folder it cannot make, a file
# it cannot write) and writes only in its work folder (and in
# QH_STRESS_PROFILE when given); a start that fails is counted, not a
# failure of the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
starts=${2:-200}
at_once=${3:-8}
if [ ! -d "$build" ]; then
  echo "quit-stress: there is no build folder $build; build the app and the development server there first:" >&2
  echo "  cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQH_BUILD_TESTS=OFF && cmake --build $build --target qinghe devserver" >&2
  echo "or name a built one: $0 build/test" >&2
  exit 2
fi
app="$(cd "$build" && pwd)/src/app/qinghe"
server_bin="$build/devserver/devserver"
for f in "$app" "$server_bin"; do
  [ -x "$f" ] || { echo "quit-stress: $f is missing: build the targets qinghe and devserver in $build first" >&2; exit 2; }
done
stack_after=${QH_STACK_AFTER:-60}
kill_after=${QH_KILL_AFTER:-180}
command -v gdb >/dev/null || echo "gdb is missing: starts that hang get no stack" >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/qinghe-quit-stress-XXXXXX") \
  || { echo "cannot make a work folder in ${TMPDIR:-/tmp}" >&2; exit 1; }
[ -n "$work" ] && [ -d "$work" ] || { echo "no work folder to write in" >&2; exit 1; }
server_pid=
busy=()
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null; wait 2>/dev/null' EXIT

"$server_bin" --port 0 --quiet --write-config "$work/settings.ini" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/settings.ini" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/settings.ini" ] || { echo "the development server did not start" >&2; exit 1; }
base=$(sed -n 's/^content=//p' "$work/settings.ini" | head -n 1 || true)
base=${base%/}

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
if [ -n "${QH_STRESS_PROFILE:-}" ] && [ ! -e "$QH_STRESS_PROFILE/data/userdefaults.dat" ]; then
  mkdir -p "$QH_STRESS_PROFILE/data"
  cp "$work/userdefaults.dat" "$QH_STRESS_PROFILE/data/userdefaults.dat"
fi

for _ in $(seq 1 "${QH_BUSY_LOOPS:-0}"); do
  (while :; do :; done) &
  busy+=($!)
done

# Qt's runtime folder, which it would otherwise make in TMPDIR and leave
# there, goes with the work folder.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}
# Quiet, but for the line that names the first screen.
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-"*.info=false;qinghe.app.info=true"}

stack_of() {
  gdb -p "$1" -batch -ex 'thread apply all bt' >"$2" 2>&1 || true
}

one_start() {
  # Each start runs in a shell of its own (xargs): it stops at its first
  # failure too, and never writes outside the work folder it was given.
  set -euo pipefail
  [ -n "$work" ] && [ -d "$work" ] || { echo "no work folder to write in" >&2; return 1; }
  local i=$1 dir="$work/run-$1"
  local profile=${QH_STRESS_PROFILE:-$dir/profile}
  mkdir -p "$dir"
  if [ -z "${QH_STRESS_PROFILE:-}" ]; then
    mkdir -p "$profile/data"
    cp "$work/userdefaults.dat" "$profile/data/userdefaults.dat"
  fi
  (cd "$dir" && ulimit -c unlimited 2>/dev/null
   exec "$app" --config "$work/settings.ini" --profile "$profile" --quit-after-first-paint \
     >"$dir/out.log" 2>&1) &
  local pid=$! waited=0 stacked=
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    waited=$((waited + 1))
    if [ -z "$stacked" ] && [ "$waited" -ge "$stack_after" ] && ! grep -q "first rows painted" "$dir/out.log"; then
      stacked=1
      stack_of "$pid" "$dir/stack-${waited}s.txt"
      echo "start $i: no rows painted after ${waited} s; its stack: $dir/stack-${waited}s.txt" >&2
    fi
    if [ "$waited" -ge "$kill_after" ]; then
      stack_of "$pid" "$dir/stack-${waited}s.txt"
      kill -ABRT "$pid" 2>/dev/null || true
      sleep 10
      kill -KILL "$pid" 2>/dev/null || true
      break
    fi
  done
  local rc=0
  wait "$pid" || rc=$?
  local ms
  ms=$(sed -n 's/^qinghe: first rows painted after \([0-9]*\) ms$/\1/p' "$dir/out.log" | head -n 1 || true)
  if [ -n "$ms" ]; then echo "$ms" >>"$work/times"; fi
  if grep -q "first screen: QSNWelcomeViewController" "$dir/out.log"; then echo "$i" >>"$work/welcome"; fi
  if [ -n "$stacked" ]; then echo "$i" >>"$work/stacked"; fi
  # On one profile (QH_STRESS_PROFILE) a start while another runs hands
  # over to it and ends, as a second start of the app does: no rows of its
  # own, and no failure.
  local handed=
  if [ -z "$ms" ] && grep -qE "handed over to the running app|opens it as soon as it runs on" "$dir/out.log"; then
    handed=1
  fi
  if [ "$rc" -eq 0 ] && [ -n "$handed" ] && [ -z "$stacked" ] \
     && ! grep -qE "ThreadSanitizer|AddressSanitizer|runtime error" "$dir/out.log"; then
    echo "$i" >>"$work/handed"
    rm -rf "$dir"
  elif [ "$rc" -eq 0 ] && [ -n "$ms" ] && [ -z "$stacked" ] \
     && ! grep -qE "ThreadSanitizer|AddressSanitizer|runtime error" "$dir/out.log"; then
    rm -rf "$dir"
  else
    echo "$rc" >"$dir/rc"
    echo "start $i: exit $rc" >&2
  fi
}
export -f one_start stack_of
export work app stack_after kill_after

# The first start, alone, with the faults asked for.
first=1
if [ -n "${QH_STRESS_FIRST_FAULTS:-}" ]; then
  for fault in $QH_STRESS_FIRST_FAULTS; do
    route=${fault%=*}
    kind=${fault##*=}
    code=1
    case "$kind" in *:*) code=${kind#*:}; kind=${kind%%:*} ;; esac
    curl -s -o /dev/null --data-urlencode "route=$route" --data-urlencode "kind=$kind" \
      --data-urlencode "code=$code" "$base/__dev/fault" || echo "could not set the fault $fault" >&2
  done
  one_start 1
  curl -s -o /dev/null -X POST "$base/__dev/reset"
  first=2
fi
if [ "$first" -le "$starts" ]; then
  seq "$first" "$starts" | xargs -P "$at_once" -I{} bash -c 'one_start {}'
fi

failed=$(find "$work" -maxdepth 1 -name 'run-*' -type d | wc -l)
count() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
echo "$starts starts, $at_once at once, ${QH_BUSY_LOOPS:-0} busy loops beside: $failed failed," \
  "$(count "$work/handed") handed over to a start that ran," \
  "$(count "$work/welcome") showed the welcome pages, $(count "$work/stacked") not painted after $stack_after s"
if [ -s "$work/times" ]; then
  sort -n "$work/times" | awk '{ t[NR] = $1 } END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "first rows painted in %d starts: median %d ms, longest %d ms\n", NR, m, t[NR] }'
fi
if [ "$failed" -gt 0 ]; then
  echo "their output: $work/run-*/out.log (stacks: $work/run-*/stack-*.txt)"
  exit 1
fi
rm -rf "$work"
