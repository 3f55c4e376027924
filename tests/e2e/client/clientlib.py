"""Helpers of the client end-to-end tests: the server stand-in and the test
driver qvdriver (built, not installed: found under $CORVANE_BUILD)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
from e2e import Checker, json_lines, run  # noqa: E402,F401

SRC = os.environ["CORVANE_SRC"]
DRIVER = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/client/qvdriver")
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
ENTRY = "1:10.1.0.5:1"


class Standin:
    """corvaned on port 9199 with the given knobs; stopped by stop(). Its
    standard error goes to a file beside its log (a crash leaves its trace
    there: see ended()). log=None: no log of the datagrams (a long list's
    would be hundreds of megabytes)."""

    def __init__(self, *knobs, log="/tmp/corvaned.log"):
        self.log = log
        self.err = os.path.splitext(log or "/tmp/corvaned.log")[0] + ".err"
        for path in (log, self.err):
            if path and os.path.exists(path):
                os.unlink(path)
        logging = ["--log", log] if log else []
        with open(self.err, "wb") as err:
            self.proc = subprocess.Popen([sys.executable, STANDIN] + logging + list(knobs),
                                         stdout=subprocess.PIPE, stderr=err)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("corvaned: ready"):
            raise RuntimeError("stand-in did not start: %s%s" % (line, self.errors()))

    def errors(self):
        """What the stand-in wrote to its standard error so far."""
        try:
            with open(self.err, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def ended(self):
        """None while the stand-in runs; else how it ended: its exit status
        and standard error, for a check's detail."""
        if self.proc.poll() is None:
            return None
        return "stand-in ended with status %s: %s" % (self.proc.returncode, self.errors())

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)

    def datagrams(self):
        return json_lines(self.log)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def driver(*args, timeout=120):
    """Runs qvdriver with the arguments; commands are separated by "+"."""
    return run([DRIVER] + [str(a) for a in args], timeout=timeout)


def lines_with(text, prefix):
    return [x for x in text.splitlines() if x.startswith(prefix)]
