#!/usr/bin/env bash
# Walks the app at random, as the road test tst_walker does in CI, for as
# many seeds and steps as wanted, and names the seeds whose walk broke
# something that must always hold. Builds the walker in the test build
# first (sanitizers on, as in CI).
#
#   scripts/walk.sh [SEEDS] [STEPS]
#
#   SEEDS  a count: that many seeds, starting at a random one (default 20);
#          or the seeds themselves, as a list and ranges: "7,12,300-340"
#   STEPS  steps per seed (default 300)
#
# A failed walk prints its seed, its last steps and the seeds to walk again
# (those before it in the run too, whose state it began from):
# `scripts/walk.sh 1,2,7,11 300`.
set -euo pipefail
cd "$(dirname "$0")/.."

seeds=${1:-20}
steps=${2:-300}
build=${QH_TEST_BUILD_DIR:-build/test}
jobs=${QH_JOBS:-$(nproc)}

if [[ $seeds =~ ^[0-9]+$ ]]; then
  first=$(( (RANDOM * 32768 + RANDOM) % 1000000000 + 1000 ))
  seeds="$first-$(( first + seeds - 1 ))"
elif ! [[ $seeds =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]]; then
  echo "walk.sh: SEEDS is a count or a list of seeds and ranges (7,12,300-340), not \"$seeds\"" >&2
  exit 2
fi
if ! [[ $steps =~ ^[1-9][0-9]*$ ]]; then
  echo "walk.sh: STEPS is a number of steps, not \"$steps\"" >&2
  exit 2
fi

# A build folder copied along with the tree was configured for the tree it
# came from, which CMake refuses to build here: it is configured afresh.
cache="$build/CMakeCache.txt"
if [[ -f $cache ]]; then
  made_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  if [[ -n $made_for && $(cd "$made_for" 2>/dev/null && pwd -P) != "$(pwd -P)" ]]; then
    echo "walk.sh: $build was configured for $made_for; configuring it afresh for this tree"
    rm -rf "$cache" "$build/CMakeFiles"
  fi
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=ON -DQH_BUILD_TESTS=ON -DQH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target roads_tst_walker

echo "walking seeds $seeds, $steps steps each"
# The tests' runtime folder, as CTest gives it; without one Qt would make
# its own in TMPDIR and leave it there.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -p -m 700 "$build/test-runtime"
  export XDG_RUNTIME_DIR=$(cd "$build/test-runtime" && pwd)
fi
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0
export UBSAN_OPTIONS=print_stacktrace=1
export QH_WALK_SEEDS=$seeds
export QH_WALK_STEPS=$steps
log=$(mktemp "${TMPDIR:-/tmp}/walk-XXXXXX.log")
status=0
"$build/tests/roads/roads_tst_walker" walk 2>&1 | tee "$log" || status=$?
echo
echo "walked seeds $seeds; the whole output is in $log"
if grep -q '^FAIL!' "$log"; then
  echo "seeds that failed:"
  grep -o '^FAIL!  : TestWalker::walk(seed [0-9]*)' "$log" | grep -o '[0-9]*)$' | tr -d ')' | sed 's/^/  /'
fi
exit "$status"
