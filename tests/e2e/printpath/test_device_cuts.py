#!/usr/bin/env python3
"""netpty's device: a job begins when a writer opens the device and ends
when it closes it. A print server that closes its side 1 MiB into a 4 MiB
job written in 64 KiB pieces, each only once the print server read the one
before (so that the daemon holds nothing of the job at the close), cuts
that job: it is named, the writer's next write fails, and no byte of its
tail reaches a new connection as a job of its own. Two writers back to back are two jobs, the loss in the
second named by its number. A print server that stops reading near the
end of a job, closes and resets 0.3 to 3 seconds later: the job is named.
A print server that closes its side 2,000 bytes into a job written at once
and reads on: the next job goes whole over a new connection, never behind
the first on the closed one, and is not named. When the print server
stops in the first of two writers' jobs and resets once both are in its
buffer, both are named.
At its start the daemon never leaves a file at the device's name, and
SIGTERM or SIGHUP while a job waits ends it with a line in the log."""
import concurrent.futures
import ctypes
import os
import re
import select
import signal
import stat
import struct
import subprocess
import threading
import time

from pplib import BIN, PrintServer, device_ready, port_header
from e2e import Checker, bound, read_text, wait_until

NP = f"{BIN}/netpty"
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
LOST = "Connection to printer was lost."
NAMED = "Job {}, begun [^\n]*, (was not printed whole|may not have been printed whole)"
CUT = "Job {}, begun [^\n]*, was not printed whole"
MAYBE = "Job {}, begun [^\n]*, may not have been printed whole"
NOTICED = re.compile("Connection to printer was lost|Data connection ended|Printer closed the data connection")
ENDED = r"Job 1 ended"
PIECE = 64 << 10
c = Checker()
slots = iter(range(1, 100))


def stand_in(k, *options):
    return PrintServer("--data-port", str(9500 + k), "--ir-ports", str(9700 + k), "--no-raw", *options)


def start_daemon(k, name):
    log = f"/tmp/{name}.log"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", name, "-p", "1", "-p", f"l{9500 + k}", "-p", f"i{9700 + k}",
                          "127.0.0.1"], env=dict(os.environ, LANG="C"), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    return d, f"/dev/{name}", log


def stop_daemon(d):
    d.terminate()
    try:
        d.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        d.kill()
        d.wait()


def write(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def write_job(path, data):
    """One job through its own open; False when the daemon hung the writer
    up in it (a cut that came while it still wrote)."""
    fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
    try:
        write(fd, data)
        ok = True
    except OSError:
        ok = False
    os.close(fd)
    return ok


def logged(log, pattern):
    return bool(wait_until(lambda: re.search(pattern, read_text(log) or ""), 60))


def device_run(k, sopts, script):
    """A daemon and its print server; script(path, log, ps) writes the jobs.
    Then a next job, which must reach a new connection whole."""
    ps = stand_in(k, *sopts)
    d, path, log = start_daemon(k, f"cut{k}")
    early = opened_as_linked(path) if script is paced_from_the_start else None
    out = {"linked": wait_until(lambda: device_ready(path), 60)}
    if out["linked"]:
        out["script"] = script(path, log, ps) if early is None else paced_pieces(path, log, ps, early)
        nxt = b"the next job\n" + os.urandom(30000)
        write_job(path, nxt)
        out["next whole"] = ps.wait_for(lambda: ps.conn_bytes(2) == HEADER + nxt, timeout=60)
    stop_daemon(d)
    out.update(log=read_text(log) or "", conns=[ps.conn_bytes(n) for n in range(1, 5)], events=ps.events())
    ps.stop()
    return out


BIG = os.urandom(4 << 20)


def paced_pieces(path, log, ps, fd=None):
    """The 4 MiB job in 64 KiB pieces, each once the print server read all
    before it; after the print server's close, once the daemon saw it, the
    rest at once, which fails: the daemon hung the writer up. Returns
    whether it saw the close and the write failed, once the job ended (the
    next job not right behind it: two writers back to back are a case of
    their own)."""
    if fd is None:
        fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
    seen_close = failed = False
    try:
        for at in range(0, len(BIG), PIECE):
            if at and not seen_close:
                ps.wait_for(lambda: len(ps.conn_bytes(1)) >= len(HEADER) + at or ps.events("close-cue"), 60)
                if ps.events("close-cue"):
                    seen_close = logged(log, NOTICED)
            write(fd, BIG[at:at + PIECE])
    except OSError:
        failed = True
    finally:
        os.close(fd)
    logged(log, ENDED)
    return seen_close, failed


def opened_as_linked(path):
    """The device opened in the instant its link appears, as a spooler
    waiting for it does (the daemon's first moments): the descriptor, or
    None when the link did not come within the bound."""
    deadline = time.monotonic() + bound(60)
    while time.monotonic() < deadline:
        try:
            return os.open(path, os.O_WRONLY | os.O_NOCTTY)
        except OSError:
            pass
    return None


def paced_from_the_start(path, log, ps):
    """paced_pieces by a writer that opened the device as it appeared."""
    return paced_pieces(path, log, ps)


X, Y = os.urandom(100000), os.urandom(100000)


def back_to_back(path, log, ps):
    """Two writers, the second opening the device as soon as the daemon saw
    the first close it (a writer that opens in the same instant as the
    close before it shares that instant's bytes: the kernel marks no bound
    in the stream); the print server stops in the second job and then
    resets."""
    a = os.open(path, os.O_WRONLY | os.O_NOCTTY)
    write(a, X)
    os.close(a)
    logged(log, r"Job \d+ ended")
    b = os.open(path, os.O_WRONLY | os.O_NOCTTY)
    write(b, Y)
    os.close(b)
    return ps.wait_for(lambda: ps.events("reset-cue"), 60)


JOB = os.urandom(300000)


def one_job(path, log, ps):
    write_job(path, JOB)
    reset = ps.wait_for(lambda: ps.events("reset-cue"), 60)
    logged(log, LOST)
    return reset


EARLY = os.urandom(200000)


def closed_early(path, log, ps):
    """A 200,000-byte job in one write; the print server closes its side
    2,000 bytes into it and reads on. The next job comes once the print
    server has read all that reached it, the daemon saw the close and the
    job's end (a writer that opens in the same instant as the close before
    it is a case of its own: cut with the cut job before it)."""
    write_job(path, EARLY)
    closed = ps.wait_for(lambda: ps.events("close-cue"), 60)
    return closed and logged(log, NOTICED) and logged(log, ENDED)


HOLD = ["--rcvbuf", "262144"]
cases = [
    # label, stand-in options, script, runs
    ("a 4 MiB job, closed 1 MiB in, written slower than the close",
     ["--close-after-bytes", str(len(HEADER) + (1 << 20))], paced_pieces, 2),
    ("a 4 MiB job from a writer that opened the device as it appeared, closed 1 MiB in",
     ["--close-after-bytes", str(len(HEADER) + (1 << 20))], paced_from_the_start, 3),
    ("two writers back to back, the second cut",
     HOLD + ["--stop-after-bytes", str(len(HEADER) + len(X) + len(Y) // 2), "--fin-when", f"tail={Y[-32:].hex()}",
             "--reset-gap", "0.3"], back_to_back, 5),
    # The print server stops in the first job, takes in the second too
    # (both acknowledged) and then closes and resets: both were thrown away.
    ("two writers back to back, the first left unread",
     HOLD + ["--stop-after-bytes", str(len(HEADER) + len(X) // 2), "--fin-when", f"tail={Y[-32:].hex()}",
             "--reset-gap", "0.3"], back_to_back, 2),
]
for gap in ("0.3", "1.5", "3"):
    cases.append((f"closed as the job's end arrives, reset {gap} s later",
                  HOLD + ["--stop-after-bytes", str(len(HEADER) + 250000), "--fin-when", f"tail={JOB[-32:].hex()}",
                          "--reset-gap", gap], one_job, 2))
cases.append(("closed 2,000 bytes into a job, read on", ["--close-after-bytes", str(len(HEADER) + 2000)],
              closed_early, 3))
runs = [(f"{label} #{i + 1}", next(slots), sopts, script) for label, sopts, script, n in cases for i in range(n)]
with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
    futures = [(name, script, pool.submit(device_run, k, sopts, script)) for name, k, sopts, script in runs]
    results = [(name, script, f.result()) for name, script, f in futures]
for name, script, r in results:
    with c.case(name):
        log = r["log"]
        if not c.check(f"{name}: device link made", r["linked"], log[-1500:]):
            continue
        c.check(f"{name}: the next job whole over a new connection", r["next whole"],
                ([len(b) for b in r["conns"]], log[-1500:]))
        if script is closed_early:
            # Whether the daemon saw the close before the job's end went out
            # is a race; the next job's fate is not.
            c.check(f"{name}: the daemon saw the close", r["script"], log[-1500:])
            c.check(f"{name}: the next job not named", not re.search(NAMED.format(2), log), log[-2000:])
            c.check(f"{name}: nothing of the next job on the closed connection",
                    r["conns"][0][len(HEADER):] == EARLY[:len(r["conns"][0]) - len(HEADER)], len(r["conns"][0]))
            continue
        c.check(f"{name}: the loss told once", log.count(LOST) == 1, log[-2000:])
        if script in (paced_pieces, paced_from_the_start):
            c.check(f"{name}: the daemon saw the close", r["script"][0], log[-1500:])
            c.check(f"{name}: the writer's next write failed", r["script"][1], log[-1500:])
            c.check(f"{name}: job 1 cut", re.search(NAMED.format(1), log), log[-2000:])
            first = r["conns"][0]
            c.check(f"{name}: the first connection a prefix of the job",
                    first.startswith(HEADER) and BIG.startswith(first[len(HEADER):]), len(first))
            c.equal(f"{name}: no connection between it and the next job's", len([e for e in r["events"]
                    if e["ev"] == "data-conn"]), 2)
        elif script is back_to_back:
            c.check(f"{name}: job 2 named", re.search(NAMED.format(2), log), log[-2000:])
            # Job 1 lies within what the print server could hold unread at
            # the reset: it may not have printed; it was not cut.
            c.check(f"{name}: job 1 named", re.search(MAYBE.format(1), log), log[-2000:])
            c.check(f"{name}: job 1 not named cut", not re.search(CUT.format(1), log), log[-2000:])
        else:
            c.check(f"{name}: the print server reset", r["script"], log[-1500:])
            c.check(f"{name}: job 1 named", re.search(NAMED.format(1), log), log[-2000:])


# --- The daemon's start: the device's name is never a file, watched with
# inotify on /dev (a file opened there) and by lstat in a loop, and a root
# writer that opens it before it leads to the pseudo-terminal fails.
IN_OPEN, IN_CLOSE_WRITE, IN_CREATE = 0x20, 0x08, 0x100
libc = ctypes.CDLL(None, use_errno=True)


def watch_start(k, name):
    """One start of a daemon: what the watch saw at /dev/name until the
    link came (or the bound passed)."""
    ino = libc.inotify_init1(os.O_NONBLOCK)
    libc.inotify_add_watch(ino, b"/dev", IN_OPEN | IN_CLOSE_WRITE | IN_CREATE)
    path = f"/dev/{name}"
    ps = stand_in(k)
    d, _, log = start_daemon(k, name)
    seen, kinds = set(), set()
    linked = False

    def events():
        try:
            buf = os.read(ino, 65536)
        except BlockingIOError:
            return
        at = 0
        while at < len(buf):
            _, mask, _, size = struct.unpack_from("iIII", buf, at)
            got = buf[at + 16:at + 16 + size].rstrip(b"\0").decode()
            at += 16 + size
            if got == name:
                seen.update(n for bit, n in ((IN_OPEN, "opened"), (IN_CLOSE_WRITE, "written"),
                                             (IN_CREATE, "created")) if mask & bit)

    deadline = time.monotonic() + bound(60)
    while time.monotonic() < deadline and d.poll() is None:
        select.select([ino], [], [], 0.005)
        events()
        try:
            mode = os.lstat(path).st_mode
            kinds.add("link" if stat.S_ISLNK(mode) else "file" if stat.S_ISREG(mode) else oct(mode))
            if device_ready(path):
                linked = True
                break
            # A root writer as a shell's redirection opens it: the name, not
            # yet the pseudo-terminal's, must not take a job.
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_NOCTTY | os.O_NONBLOCK, 0o644)
            os.close(fd)
            kinds.add("opened by a writer")
        except OSError:
            pass
    events()
    stop_daemon(d)
    os.close(ino)
    ps.stop()
    return {"linked": linked, "seen": seen, "kinds": kinds, "log": read_text(log) or ""}


starts = [(f"start {i + 1} of {name}", name) for i in range(2) for name in ("st1", "st2", "st3")]
for rnd in range(2):
    batch = starts[rnd * 3:rnd * 3 + 3]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        got = list(pool.map(lambda a: (a[0], watch_start(next(slots), a[1])), batch))
    for label, r in got:
        with c.case(label):
            c.check(f"{label}: the link made", r["linked"], r["log"][-1000:])
            c.check(f"{label}: never a file at the name", "file" not in r["kinds"], r["kinds"])
            c.check(f"{label}: no writer opened the name before the link", "opened by a writer" not in r["kinds"],
                    r["kinds"])
            c.check(f"{label}: nothing opened at the name", not ({"opened", "written"} & r["seen"]), r["seen"])


# --- A print server on a network this host has no route to (a network not
# up yet at boot): the daemon says so once, keeps its device and tries
# again, and a job written meanwhile waits.
with c.case("a print server on an unreachable network"):
    name = "unreach"
    log = f"/tmp/{name}.log"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", name, "-p", "1", "10.77.0.9"], env=dict(os.environ, LANG="C"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    path = f"/dev/{name}"
    if c.check("unreachable: device link made", wait_until(lambda: device_ready(path), 60)):
        threading.Thread(target=lambda: write_job(path, b"a job that waits\n"), daemon=True).start()
        tries = re.compile(r"Connect to 10\.77\.0\.9 port \d+: Network is unreachable")
        tried = wait_until(lambda: len(tries.findall(read_text(log) or "")) >= 3, 60)
        text = read_text(log) or ""
        c.check("unreachable: tried again", tried, text[-1500:])
        c.equal("unreachable: told once", text.count("is unreachable."), 1)
        c.check("unreachable: told as the daemon's own word, not the printer's", "Printer responses" not in text,
                text[-1500:])
        c.check("unreachable: the daemon and its device still there", d.poll() is None and device_ready(path),
                text[-1500:])
    stop_daemon(d)


# --- A signal while a job waits for the print server (SIGTERM from a
# shutdown, SIGHUP from a hang-up): the daemon ends, says why in its log and
# removes its device.
for sig, name in ((signal.SIGTERM, "SIGTERM"), (signal.SIGHUP, "SIGHUP")):
    with c.case(f"{name} while a job waits"):
        k = next(slots)
        ps = stand_in(k, "--stop-after-bytes", "100000")
        d, path, log = start_daemon(k, f"sig{k}")
        if c.check(f"{name}: device link made", wait_until(lambda: device_ready(path), 60)):
            def writer():
                try:
                    write_job(path, os.urandom(4 << 20))
                except OSError:
                    pass   # the daemon went: the device hung up
            threading.Thread(target=writer, daemon=True).start()
            c.check(f"{name}: the print server stopped reading", ps.wait_for(lambda: ps.events("stop-cue"), 60))
            before = read_text(log) or ""
            d.send_signal(sig)
            try:
                d.wait(timeout=bound(60))
                ended = True
            except subprocess.TimeoutExpired:
                d.kill()
                d.wait()
                ended = False
            said = (read_text(log) or "")[len(before):]
            c.check(f"{name}: the daemon ended", ended, said[-1000:])
            c.check(f"{name}: the log says the signal ended it", re.search(r"[Ss]ignal|TERM|HUP|Hangup", said),
                    said[-1000:])
            c.check(f"{name}: the device link removed", wait_until(lambda: not os.path.lexists(path), 60))
        ps.stop()
c.report()
