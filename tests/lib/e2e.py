"""Helpers for end-to-end tests. They run inside the sandbox
(tests/sandbox/run), where the product is installed under /usr/corvane.

A test module builds tables of cases and checks them with a Checker: each
failed check prints at once, the closing line "N passed, M failed" and the
exit status tell ctest the result. A case of a table runs in
`with c.case(name):`: once a check of it has failed, its later waits are
short (bound()), and an exception ends the case, not the test. Shortly
before ctest's time limit (CORVANE_TEST_TIMEOUT, set by corvane_e2e_test) a
test still running prints where it is and what failed so far, and is
interrupted, so that its clean-ups run and its output says why it ended.
"""
import contextlib
import json
import os
import signal
import subprocess
import sys
import threading
import time
import traceback

BIN = "/usr/corvane/bin"
ETC = "/usr/corvane/etc"
SRC = os.environ.get("CORVANE_SRC", "")
BUILD = os.environ.get("CORVANE_BUILD", "")


class Result:
    def __init__(self, rc, out, err):
        self.rc, self.out, self.err = rc, out, err

    def __repr__(self):
        return f"rc={self.rc} stdout={self.out!r} stderr={self.err!r}"


# Where recording stubs write the argument vector they were started with.
STARTED = "/tmp/started"


def recording_stub(path, record=STARTED):
    """Writes an executable stub at path that writes its argument vector
    (argument 0 first, one a line) to record when it runs."""
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > {record}.tmp && mv {record}.tmp {record}\n")
    os.chmod(path, 0o755)
    # A record left before the stub (the sandbox's /tmp shows the host's) is
    # no run of it.
    if os.path.exists(record):
        os.unlink(record)


def recorded_args(record=STARTED, timeout=60):
    """The argument vector a recording stub wrote (the record is then
    removed), or None when none came within timeout seconds."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(record):
            with open(record) as f:
                got = f.read().splitlines()
            os.unlink(record)
            return got
        time.sleep(0.1)
    return None


# A wait's bound is only how long a hung program is given: a program that
# works comes sooner. On a loaded machine under the sanitizers a first window
# or a long list can take minutes, so long bounds are stretched; short ones
# (a few seconds, some tests' "nothing came" checks) stay as written. In a
# case that has failed already, a wait is given AFTER_FAILURE seconds at
# most: the case goes on only to report what else it finds.
WAIT_SLACK = 3
AFTER_FAILURE = 5
# The case under way, and whether a check of it failed.
_case = {"name": None, "failed": False}


def bound(timeout):
    """The seconds a wait of the given bound really allows."""
    if _case["failed"]:
        return min(timeout, AFTER_FAILURE)
    return timeout * WAIT_SLACK if timeout >= 20 else timeout


def wait_until(predicate, timeout=60, step=0.1):
    """Polls predicate until it gives a true value, which is returned; the
    last value (false) when timeout seconds pass first (long bounds
    stretched, see bound())."""
    deadline = time.monotonic() + bound(timeout)
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


def read_text(path):
    """The file's text, or None when it cannot be read."""
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def json_lines(path):
    """The objects of a JSON-lines log, one a line; a missing file gives [].
    A last line without its newline is still being written and is left for
    the next read."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read()
    return [json.loads(x) for x in text.split("\n")[:-1] if x.strip()]


def run(argv, env=None, stdin=None, timeout=60, cwd=None, user=None):
    """Runs argv and returns its Result; the status is the 0..255 exit byte
    (so -1 shows as 255) or 128+signal."""
    full_env = dict(os.environ)
    if env:
        full_env.update(env)
        for k, v in env.items():
            if v is None:
                full_env.pop(k, None)
    if user is not None:
        argv = ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups", "--"] + list(argv)
    p = subprocess.run(argv, input=stdin, capture_output=True, env=full_env,
                       timeout=timeout, cwd=cwd)
    rc = p.returncode if p.returncode >= 0 else 128 - p.returncode
    return Result(rc, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))


# Every failure of the run, for the watchdog and the X harness's screenshot.
FAILURES = []


class Checker:
    """Collects named checks; each failure prints as it happens, report()
    prints them again with the closing line."""

    def __init__(self):
        self.passed = 0
        self.failures = []

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            line = f"FAIL {name}: {detail}"
            self.failures.append(line)
            FAILURES.append(line)
            print(line, flush=True)
            if _case["name"] is not None:
                _case["failed"] = True
        return ok

    @contextlib.contextmanager
    def case(self, name):
        """Runs the checks of one case of a table: once one has failed,
        the case's later waits are short (bound()); an exception ends the
        case as a failure and the test goes on with the next one."""
        _case.update(name=name, failed=False)
        try:
            yield
        except Exception as e:
            self.check(f"{name}: ended by {type(e).__name__}", False,
                       f"{e}\n{traceback.format_exc()}")
        finally:
            _case.update(name=None, failed=False)

    def equal(self, name, got, want):
        return self.check(name, got == want, f"got {got!r}, want {want!r}")

    def result(self, name, res, rc=None, out=None, err=None):
        """Compares a Result with the expected status and outputs (None: any)."""
        ok = True
        if rc is not None:
            ok &= self.equal(f"{name} status", res.rc, rc)
        if out is not None:
            ok &= self.equal(f"{name} stdout", res.out, out)
        if err is not None:
            ok &= self.equal(f"{name} stderr", res.err, err)
        return ok

    def report(self):
        if self.failures:
            print("failed:")
        for f in self.failures:
            print(f)
        print(f"{self.passed} passed, {len(self.failures)} failed", flush=True)
        sys.exit(1 if self.failures else 0)


# How long before ctest's limit a test still running is interrupted: its
# clean-ups (programs stopped, a screenshot) and its last words need time
# on a loaded machine.
LIMIT_MARGIN = 45


def _watchdog(limit):
    """Before ctest ends the test at its limit without a word: prints
    where the test is and what failed so far, then interrupts it (a
    KeyboardInterrupt in the main thread), and ends it if it is still
    there halfway to the limit."""
    def fire():
        frame = sys._current_frames().get(threading.main_thread().ident)
        print(f"TIMEOUT: still running {limit - LIMIT_MARGIN} s after the start, "
              f"{LIMIT_MARGIN} s before the limit; at:", flush=True)
        if frame is not None:
            traceback.print_stack(frame, file=sys.stdout)
        print(f"failed so far: {len(FAILURES)}", *FAILURES, sep="\n", flush=True)
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(LIMIT_MARGIN / 2)
        print("TIMEOUT: the test did not end when interrupted", flush=True)
        os._exit(1)

    timer = threading.Timer(max(1, limit - LIMIT_MARGIN), fire)
    timer.daemon = True
    timer.start()


# Taken out of the environment: only the test itself, not a helper program
# of it that imports this module, watches the limit.
_limit = os.environ.pop("CORVANE_TEST_TIMEOUT", "")
if _limit.isdigit():
    _watchdog(int(_limit))
