#!/usr/bin/env bash
# Runs every test program of a built test tree with its test functions in
# reverse order (the order its -functions lists, turned round), so that a
# function that only passes after the ones before it shows. Each program
# runs nice'd, in a process group, HOME and TMPDIR of its own, with the
# environment and time limit CTest gives it; a program fails when it ends
# with anything but 0, outlives its limit, leaves a file in either folder
# or leaves a process behind.
#
#   scripts/reverse-tests.sh [BUILD_DIR] [AT_ONCE] [REGEX]
#
# BUILD_DIR defaults to build/test, AT_ONCE (programs at a time) to 3, and
# REGEX (as ctest -R takes it) to every test. The output of every program
# is kept in BUILD_DIR/reverse-tests/<test>.log; the failures are listed at
# the end, and the script ends with 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/test}
at_once=${2:-3}
regex=${3:-}
if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
    echo "reverse-tests: no built test tree in $build (build it as scripts/test.sh does)" >&2
    exit 2
fi

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}

mkdir -p "$build/reverse-tests"
listing="$build/reverse-tests/listing.json"
(cd "$build" && ctest --show-only=json-v1 ${regex:+-R "$regex"}) >"$listing"
exec python3 - "$build" "$at_once" "$listing" <<'EOF'
import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

build, at_once = os.path.abspath(sys.argv[1]), int(sys.argv[2])
with open(sys.argv[3]) as f:
    listing = json.load(f)
logs = os.path.join(build, "reverse-tests")
os.makedirs(logs, exist_ok=True)

# What only the sound server's client writes under HOME, on its own, when a
# page plays or reads aloud.
ALLOWED_UNDER_HOME = {".config/pulse", ".config"}


def properties(test):
    found = {}
    for p in test.get("properties", []):
        found[p["name"]] = p["value"]
    return found


def left_in(folder, allowed=()):
    left = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            rel = os.path.relpath(os.path.join(root, name), folder)
            if any(rel == a or rel.startswith(a + "/") for a in allowed if a != ".config"):
                continue
            if rel != ".config" or ".config" not in allowed:
                left.append(rel)
    return sorted(left)


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def ended(pgid, seconds):
    # A child that ends with its parent (a signal the kernel sends when the
    # parent is gone) takes a moment after the parent's end.
    deadline = time.monotonic() + seconds
    while group_alive(pgid) and time.monotonic() < deadline:
        time.sleep(0.1)
    return not group_alive(pgid)


def run(test):
    name = test["name"]
    props = properties(test)
    command = test.get("command")
    if not command:
        # CTest names no command for a program the build has not made.
        return name, [], ["is not built"], ""
    limit = float(props.get("TIMEOUT", 1500))
    log_path = os.path.join(logs, name.replace("/", "_") + ".log")
    problems = []
    with tempfile.TemporaryDirectory(prefix="qh-reverse-") as scratch:
        home, tmp = os.path.join(scratch, "home"), os.path.join(scratch, "tmp")
        os.mkdir(home)
        os.mkdir(tmp)
        env = dict(os.environ)
        for assignment in props.get("ENVIRONMENT", []):
            key, _, value = assignment.partition("=")
            env[key] = value
        env["HOME"] = home
        env["TMPDIR"] = tmp
        cwd = props.get("WORKING_DIRECTORY", os.path.dirname(command[0]))
        # The listing goes to a file, not a pipe: a child the program leaves
        # running would hold a pipe open, and the read would never end.
        with tempfile.TemporaryFile(mode="w+") as out:
            lister = subprocess.Popen(command + ["-functions"], env=env, cwd=cwd, stdout=out,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                listed_code = lister.wait(timeout=120)
            except subprocess.TimeoutExpired:
                listed_code = None
                problems.append("listing its functions still ran after 120 s")
                os.killpg(lister.pid, signal.SIGKILL)
                lister.wait()
            if not ended(lister.pid, 10):
                problems.append("listing its functions left a process behind")
                os.killpg(lister.pid, signal.SIGKILL)
                ended(lister.pid, 10)
            out.seek(0)
            functions = [line.strip()[:-2] for line in out.read().splitlines() if line.strip().endswith("()")]
        if listed_code != 0 or not functions:
            problems.append("its -functions listed nothing (exit %s)" % listed_code)
        functions.reverse()
        with open(log_path, "w") as log:
            log.write("$ %s\n" % " ".join(command + functions))
            log.flush()
            process = subprocess.Popen(["nice", "-n", "10"] + command + functions, env=env, cwd=cwd, stdout=log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
            try:
                code = process.wait(timeout=limit)
                if code != 0:
                    problems.append("ended with %d" % code)
            except subprocess.TimeoutExpired:
                problems.append("still ran after %d s" % limit)
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            if not ended(process.pid, 10):
                problems.append("left a process behind")
                os.killpg(process.pid, signal.SIGKILL)
                ended(process.pid, 10)
        under_home = left_in(home, ALLOWED_UNDER_HOME)
        if under_home:
            problems.append("wrote under HOME: " + ", ".join(under_home[:8]))
        under_tmp = left_in(tmp)
        if under_tmp:
            problems.append("left in TMPDIR: " + ", ".join(under_tmp[:8]))
    return name, functions, problems, log_path


failures = []
tests = listing.get("tests", [])
print("reverse-tests: %d programs, %d at a time, logs in %s" % (len(tests), at_once, logs), flush=True)
with concurrent.futures.ThreadPoolExecutor(max_workers=at_once) as pool:
    running = {pool.submit(run, test): test for test in tests}
    for done in concurrent.futures.as_completed(running):
        try:
            name, functions, problems, log_path = done.result()
        except (OSError, subprocess.SubprocessError) as error:
            test = running[done]
            name, functions, problems, log_path = test["name"], [], ["could not be run: %s" % error], ""
        print("%-6s %s (%d functions)%s" % ("FAIL" if problems else "ok", name, len(functions),
                                              ": " + "; ".join(problems) if problems else ""), flush=True)
        if problems:
            failures.append((name, problems, log_path))

if failures:
    print("\n%d of %d programs failed in reverse order:" % (len(failures), len(tests)))
    for name, problems, log_path in failures:
        print("  %s: %s\n    %s" % (name, "; ".join(problems), log_path))
    sys.exit(1)
print("\nall %d programs passed in reverse order" % len(tests))
EOF
