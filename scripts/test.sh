#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test offscreen with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

./scripts/install-deps.sh

build=${QH_TEST_BUILD_DIR:-build/test}
jobs=${QH_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQH_SANITIZE=ON -DQH_BUILD_TESTS=ON -DQH_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0
cd "$build"
status=0
ctest --output-on-failure -j "$jobs" --timeout 600 || status=$?
if [ "$status" -ne 0 ]; then
    echo
    echo "Why the tests above did not pass, in brief:"
    "$root/scripts/failure-digest.sh" Testing/Temporary/LastTest.log || true
fi
exit "$status"
