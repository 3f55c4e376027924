#!/usr/bin/env python3
"""serialsend and parallelsend against a device that stalls or refuses.
A serial line whose reader stalls, or stops the flow with XOFF, and then
resumes gets the whole job; a device that refuses writes for a while (a
preload makes the device's writes fail with EIO, ENOSPC or EAGAIN after
some bytes, for some calls or for good), a serial printer that goes away
(the line hung up) and a pipe whose reader goes away (EPIPE): the device
holds a prefix of the job, never a later byte after a gap, and unless it
holds the whole job the program says so once and ends with status 1, the
status the spoolers try again. serialsend blocked on a stalled line ends on
SIGTERM with the signal's messages."""
import concurrent.futures
import errno
import fcntl
import os
import platform
import subprocess
import termios
import threading
import time

from pplib import BIN
from e2e import Checker, bound, wait_until

SS = f"{BIN}/serialsend"
PS = f"{BIN}/parallelsend"
SHIM = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/write_refusal.so")
JOB = os.urandom(2 << 20)
JOBFILE = "/tmp/localjob"
with open(JOBFILE, "wb") as f:
    f.write(JOB)
c = Checker()
# System calls a program blocked on its device waits in: write and the
# poll family.
BLOCKING = {"x86_64": {1, 7, 23, 232, 270, 271, 281}, "aarch64": {64, 22, 72, 73}}.get(platform.machine(), set())


def blocked(pid):
    """Whether the process waits in a write or a poll (not running)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            first = f.read().split()[0]
    except (OSError, IndexError):
        return False
    return first.isdigit() and int(first) in BLOCKING


def pending(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4), "little")


class Line:
    """A pseudo-terminal: the slave the serial port, the master the
    printer's end, read by the test when it chooses."""

    def __init__(self, stopped=False):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        if stopped:
            # Flow control on and the flow stopped (XOFF) before the program
            # starts: its settings keep flow control on, the line stays
            # stopped until XON.
            t = termios.tcgetattr(self.slave)
            t[0] |= termios.IXON
            termios.tcsetattr(self.slave, termios.TCSANOW, t)
            os.write(self.master, b"\x13")
        self.got = bytearray()
        self.reading = threading.Event()
        self.stop_at = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            self.reading.wait()
            try:
                b = os.read(self.master, 65536)
            except OSError:
                return
            if not b:
                return
            self.got += b
            if self.stop_at is not None and len(self.got) >= self.stop_at:
                self.hang_up()
                return

    def hang_up(self):
        """The printer goes: both ends of the test closed."""
        os.close(self.slave)
        os.close(self.master)


def env_of(refusal):
    if not refusal:
        return dict(os.environ, LANG="C")
    path, after, calls, err = refusal
    return dict(os.environ, LANG="C", LD_PRELOAD=SHIM, WRITE_REFUSAL_PATH=path, WRITE_REFUSAL_AFTER=str(after),
                WRITE_REFUSAL_CALLS=str(calls), WRITE_REFUSAL_ERRNO=str(err),
                ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")


def finish(p, seconds=60):
    try:
        rc = p.wait(timeout=bound(seconds))
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = "hung"
    return rc, p.stderr.read().decode("latin-1")


def serial(how, protocol="dtr", refusal_after=None, calls=0, err=errno.EIO):
    """serialsend of the job to a line; how: "read" (read at once), "stall"
    (read only once serialsend is blocked), "xoff" (flow stopped once
    output came, started again once blocked), "gone" (the line hangs up
    after 100,000 bytes)."""
    line = Line(stopped=how == "xoff")
    refusal = (line.path, refusal_after, calls, err) if refusal_after is not None else None
    p = subprocess.Popen([SS, "-d", line.path, "-b", "9600", "-c", "8", "-p", "none", "-s", protocol, "-f", JOBFILE],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env_of(refusal))
    stalled = None
    if how == "gone":
        line.stop_at = 100000
    if how in ("read", "gone"):
        line.reading.set()
    elif how == "stall":
        stalled = wait_until(lambda: blocked(p.pid) and pending(line.master) > 0, 60)
        line.reading.set()
    elif how == "xoff":
        line.reading.set()
        stalled = wait_until(lambda: blocked(p.pid), 60) and not line.got
        os.write(line.master, b"\x11")
    rc, text = finish(p)
    if how != "gone":
        wait_until(lambda: len(line.got) >= len(JOB), 10)
    return {"rc": rc, "err": text, "got": bytes(line.got), "stalled": stalled, "device": line.path}


def parallel(k, after, calls, err):
    """parallelsend of the job to a file whose writes are refused."""
    port = f"/tmp/lp{k}"
    open(port, "wb").close()
    p = subprocess.Popen([PS, "-d", port, "-f", JOBFILE], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env_of((port, after, calls, err)))
    rc, text = finish(p)
    return {"rc": rc, "err": text, "got": open(port, "rb").read(), "device": port}


def pipe_reader_goes(k):
    """parallelsend to a FIFO whose reader closes after 100,000 bytes."""
    port = f"/tmp/fifo{k}"
    os.mkfifo(port)
    reader = os.open(port, os.O_RDONLY | os.O_NONBLOCK)
    p = subprocess.Popen([PS, "-d", port, "-f", JOBFILE], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=env_of(None))
    got = bytearray()

    def taken():
        """Reads what came; whether 100,000 bytes did (an end of file
        before the first byte: the program has not opened the pipe yet)."""
        try:
            while len(got) < 100000:
                b = os.read(reader, 100000 - len(got))
                if not b:
                    return bool(got)
                got.extend(b)
        except BlockingIOError:
            pass
        return len(got) >= 100000
    wait_until(taken, 60, step=0.01)
    os.close(reader)
    rc, text = finish(p)
    return {"rc": rc, "err": text, "got": bytes(got), "device": port, "reader closed": True}


def check_prefix_rule(name, r, whole_allowed=True):
    """The device holds a prefix of the job; unless it is the whole job,
    status 1 and one failure message naming the device."""
    got = r["got"]
    if not c.check(f"{name}: the device holds a prefix of the job", r.get("reader closed") or JOB.startswith(got),
                   (len(got), next((i for i, (a, b) in enumerate(zip(got, JOB)) if a != b), None))):
        return
    if "reader closed" in r:
        c.check(f"{name}: what the reader took a prefix of the job", JOB.startswith(got), len(got))
    if len(got) == len(JOB) and whole_allowed and "reader closed" not in r:
        c.equal(f"{name}: the whole job, status", r["rc"], 0)
        return
    lines = [x for x in r["err"].splitlines() if x.strip()]
    c.equal(f"{name}: status", r["rc"], 1)
    # One message: a line naming the device, and at most the system's
    # reason after it.
    c.check(f"{name}: one failure message naming the device",
            r["err"].count(r["device"]) == 1 and len(lines) <= 2 and r["device"] in lines[0], r["err"][-1500:])


serial_cases = [
    # label, arguments of serial(), whole job expected
    ("serial: the reader stalls, then reads on", ("stall",), True),
    ("serial: flow stopped by XOFF, started again by XON", ("xoff", "xon_xoff"), True),
    ("serial: the printer goes away (the line hangs up)", ("gone",), False),
    ("serial: EIO for 3 writes after 300,000 bytes", ("read", "dtr", 300000, 3), None),
    ("serial: EIO for good after 300,000 bytes", ("read", "dtr", 300000, 1 << 30), False),
]
parallel_cases = [
    # label, bytes taken first, refused writes, errno, whole job expected
    ("parallel: EIO for 3 writes after 300,000 bytes", 300000, 3, errno.EIO, None),
    ("parallel: EAGAIN for 5 writes after 300,000 bytes", 300000, 5, errno.EAGAIN, None),
    ("parallel: out of paper for good (EIO) after 300,000 bytes", 300000, 1 << 30, errno.EIO, False),
    ("parallel: a full device (ENOSPC) after 100,000 bytes", 100000, 1 << 30, errno.ENOSPC, False),
]
with concurrent.futures.ThreadPoolExecutor(max_workers=len(serial_cases) + len(parallel_cases) + 1) as pool:
    futures = [(label, whole, pool.submit(serial, *args)) for label, args, whole in serial_cases]
    futures += [(label, whole, pool.submit(parallel, k, after, calls, err))
                for k, (label, after, calls, err, whole) in enumerate(parallel_cases, 1)]
    futures.append(("parallel: the pipe's reader goes away (EPIPE)", False, pool.submit(pipe_reader_goes, 1)))
    results = [(label, whole, f.result()) for label, whole, f in futures]
for label, whole, r in results:
    with c.case(label):
        if r.get("stalled") is not None:
            c.check(f"{label}: serialsend blocked on the stalled line", r["stalled"], r["err"][-500:])
        if whole:
            c.equal(f"{label}: status", r["rc"], 0)
            c.check(f"{label}: the whole job", r["got"] == JOB, len(r["got"]))
            c.equal(f"{label}: nothing said", r["err"], "")
        else:
            check_prefix_rule(label, r, whole_allowed=whole is None)


# --- SIGTERM while serialsend is blocked on a stalled line: it ends, with
# the signal's messages.
def terminated(how):
    line = Line(stopped=how == "xoff")
    protocol = "xon_xoff" if how == "xoff" else "dtr"
    p = subprocess.Popen([SS, "-d", line.path, "-b", "9600", "-c", "8", "-p", "none", "-s", protocol, "-f", JOBFILE],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env_of(None))
    if how == "xoff":
        line.reading.set()
        stalled = wait_until(lambda: blocked(p.pid), 60) and not line.got
    else:
        stalled = wait_until(lambda: blocked(p.pid) and pending(line.master) > 0, 60)
    p.terminate()
    rc, text = finish(p, 30)
    line.hang_up()
    return {"rc": rc, "err": text, "stalled": stalled}


cases = [(f"SIGTERM, {how} #{i + 1}", how) for how in ("stalled reader", "xoff") for i in range(3)]
with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
    results = [(label, pool.submit(terminated, how)) for label, how in cases]
    results = [(label, f.result()) for label, f in results]
for label, r in results:
    with c.case(label):
        c.check(f"{label}: serialsend blocked on the line", r["stalled"])
        c.check(f"{label}: ended by the signal", r["rc"] != "hung", r["err"][-500:])
        c.check(f"{label}: the signal's messages", "Received interrupt signal : TERM" in r["err"]
                and "Cleaning up ..." in r["err"], r["err"][-500:])
c.report()
