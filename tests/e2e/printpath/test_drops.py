#!/usr/bin/env python3
"""A print server that resets or closes the data connection at chosen points:
after N bytes (a reset), with bytes it acknowledged but never read (its close,
then the reset its kernel sends for them), while idle (its port time-out),
and one that only pauses. A job is done only when the print server took all
of it: netsend and netpty in filter mode end with status 1 (the status the
spoolers try again) after a loss, and 0 only for a job taken whole; the
netpty device names every job a loss touched with what is known lost, does
not send the rest of the job under way, and sends the next job whole over a
new connection. A close while nothing of a job is held only ends the
connection. Each race runs several times at once, each run with its own
print server, ports and device."""
import concurrent.futures
import os
import re
import subprocess

from pplib import BIN, PrintServer, port_header, device_ready
from e2e import Checker, bound, read_text, wait_until

NS = f"{BIN}/netsend"
NP = f"{BIN}/netpty"
ENV = {"LANG": "C", "LC_MESSAGES": None}
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
LOST = "Connection to printer was lost."
AT_LEAST = r"The print server had not acknowledged (\d+) bytes of the job"
REST = r"The rest of job (\d+), (\d+) bytes, was not sent"
CUT = "Job {}, begun [^\n]*, was not printed whole; the rest of it is not sent."
WHOLE = "Job {}, begun [^\n]*, was not printed whole.  Please"
MAYBE = "Job {}, begun [^\n]*, may not have been printed whole"
TCP_RMEM = "/proc/sys/net/ipv4/tcp_rmem"   # this test's own network namespace
c = Checker()
slots = iter(range(1, 100))
SMALL = os.urandom(300000)
BIG = os.urandom(1 << 20)
# More than the connection's buffers take while the print server pauses: it
# closes in the middle of the job.
HUGE = os.urandom(8 << 20)


def stand_in(k, *options):
    return PrintServer("--data-port", str(9500 + k), "--ir-ports", str(9700 + k), "--no-raw", *options)


def ports(k):
    return ["-p", f"l{9500 + k}", "-p", f"i{9700 + k}"]


def numbers(pattern, text):
    return [tuple(int(g) for g in m) if isinstance(m, tuple) else int(m) for m in re.findall(pattern, text)]


def feed(p, data, ps, stall, log):
    """The job on the program's standard input; with stall, its second half
    only once the print server closed the idle connection and the program
    has seen it close (written while the close is on its way, the bytes meet
    the print server's reset and the job is lost, as it should be)."""
    half = len(data) // 2 if stall else len(data)
    try:
        p.stdin.write(data[:half])
        p.stdin.flush()
        if stall:
            ps.wait_for(lambda: ps.events("idle-close"), timeout=60)
            wait_until(lambda: "Data connection ended" in (read_text(log) or ""), 60)
            p.stdin.write(data[half:])
        p.stdin.close()
    except BrokenPipeError:
        pass   # the program ended before it read the whole job: its status says why


def sender(k, program, sopts, data=SMALL, stall=False):
    """netsend, or netpty in filter mode, with the job on standard input:
    its status, log and the print server's record."""
    ps = stand_in(k, *sopts)
    log = f"/tmp/send{k}.log"
    if program == "netsend":
        argv = [NS, "-x", "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-l", log, *ports(k), "127.0.0.1"]
    else:
        argv = [NP, "-x", "-l", log, "-p", "1", *ports(k), "127.0.0.1"]
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         env=dict(os.environ, LANG="C"))
    feed(p, data, ps, stall, log)
    try:
        rc = p.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        p.kill()
        rc = "hung"
    out = {"rc": rc, "log": read_text(log) or "", "conns": len(ps.events("data-conn")),
           "eoj": [open(e["file"], "rb").read() for e in ps.packets("eoj")],
           "raw": [ps.conn_bytes(n) for n in range(1, 4)], "events": ps.events()}
    ps.stop()
    return out


def check_lost(label, r):
    c.equal(f"{label}: status", r["rc"], 1)
    c.check(f"{label}: the lost connection told", LOST in r["log"], r["log"][-1500:])
    c.equal(f"{label}: no second connection", r["conns"], 1)
    c.equal(f"{label}: no job ended", r["eoj"], [])


def check_whole(label, r, data=SMALL, program="netsend", conns=1):
    c.equal(f"{label}: status", r["rc"], 0)
    c.check(f"{label}: nothing told lost", LOST not in r["log"], r["log"][-1500:])
    if program == "netsend":
        c.check(f"{label}: the job whole", r["eoj"] == [data], [len(d) for d in r["eoj"]])
    else:
        got = b"".join(raw[len(HEADER):] for raw in r["raw"][:conns])
        c.check(f"{label}: the job whole over {conns} connection(s)",
                got == data and all(raw.startswith(HEADER) for raw in r["raw"][:conns]), len(got))


def at_once(runs):
    """Runs each (label, function, args) in a thread of its own; their
    results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
        futures = [(label, pool.submit(fn, *args)) for label, fn, *args in runs]
        return [(label, f.result()) for label, f in futures]


# --- netsend and netpty in filter mode. A reset arriving once the whole job
# was handed to the connection is the race: netsend hears the print server
# out after the end of the job.
RESET = ["--drop-after-bytes", "30025"]
UNREAD = ["--close-unread-after-bytes", "300000", "--pause-before-close", "0.5"]
PAUSE_LONG = ["--pause-after-bytes", "100000", "--pause-seconds", "8", "--rcvbuf", "65536"]
sender_cases = [
    # label, program, stand-in options, job, stall, runs, lost
    ("netsend: reset after 30,025 bytes", "netsend", RESET, SMALL, False, 4, True),
    ("netsend: closed with bytes unread", "netsend", UNREAD, HUGE, False, 2, True),
    # (idle longer than netsend's pause before its start job)
    ("netsend: closed while idle in the middle of the job", "netsend", ["--idle-close", "3"], SMALL, True,
     1, True),
    ("netsend: a print server that pauses", "netsend", ["--pause-after-bytes", "100000"], SMALL, False, 1,
     False),
    ("netsend: a print server that closes at the end of the job", "netsend", ["--close-on-eoj"], SMALL,
     False, 1, False),
    # (its close well after the last acknowledgement, within netsend's hold:
    # the grace after it is waited out whole, whatever wait began before)
    ("netsend: a print server that closes a moment after the end of the job", "netsend",
     ["--close-on-eoj", "--pause-before-close", "0.3"], SMALL, False, 1, False),
    ("filter: reset after 30,025 bytes", "filter", RESET, SMALL, False, 2, True),
    ("filter: closed with bytes unread", "filter", UNREAD, HUGE, False, 4, True),
    ("filter: a print server that pauses", "filter", ["--pause-after-bytes", "100000"], SMALL, False, 1,
     False),
    # A printer that stops reading for longer than any closing wait (paper
    # out) once the job's input ended, the rest of the job still in the
    # connection's buffers: waited for, never cut.
    ("netsend: a print server that pauses 8 s", "netsend", PAUSE_LONG, SMALL, False, 1, False),
    ("filter: a print server that pauses 8 s", "filter", PAUSE_LONG, SMALL, False, 1, False),
]
runs = [(f"{label} #{i + 1}", sender, next(slots), program, sopts, data, stall)
        for label, program, sopts, data, stall, n, _ in sender_cases for i in range(n)]
# netpty in filter mode: a print server that closes while the job's input
# waits loses the job: a filter job has one connection, and its rest never
# goes over a new one.
runs.append(("filter: closed while idle", sender, next(slots), "filter", ["--idle-close", "1"], SMALL, True))
results = dict(at_once(runs))
for label, program, sopts, data, stall, n, lost in sender_cases:
    for i in range(n):
        r = results[f"{label} #{i + 1}"]
        if lost:
            check_lost(f"{label} #{i + 1}", r)
        else:
            check_whole(f"{label} #{i + 1}", r, data, program)
check_lost("filter: closed while idle", results["filter: closed while idle"])


# --- The netpty device.
def start_daemon(k):
    device = f"drop{k}"
    log = f"/tmp/{device}.log"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", device, "-p", "1", *ports(k), "127.0.0.1"],
                         env=dict(os.environ, LANG="C"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: device_ready(f"/dev/{device}"), 60)
    return d, f"/dev/{device}", log


def write(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def hung_up(fd):
    """Whether the daemon hung the writer up: even an empty write fails."""
    try:
        os.write(fd, b"")
        return False
    except OSError:
        return True


# Writers the daemon hung up before they wrote on after a cut, and what
# they wrote, by log.
TOLD, WRITTEN = {}, {}


def write_after_cut(fd, log, data):
    """A writer that keeps the device open across a cut writes on once the
    daemon hung it up: its write fails, and nothing of it goes in."""
    told = bool(wait_until(lambda: hung_up(fd), 60))
    try:
        write(fd, data)
        failed = False
    except OSError:
        failed = True
    TOLD[log] = told and failed


def open_device(path):
    return os.open(path, os.O_WRONLY | os.O_NOCTTY)


def write_job(path, data):
    """One job through its own open; False when the daemon hung the writer
    up in it (a cut that came while it still wrote)."""
    fd = open_device(path)
    try:
        write(fd, data)
        ok = True
    except OSError:
        ok = False
    os.close(fd)
    return ok


def logged(log, text):
    """Waits until the log holds the text (a pattern); whether it came."""
    return bool(wait_until(lambda: re.search(text, read_text(log) or ""), 60))


def device(k, sopts, script):
    """A daemon and its print server; script(path, log, ps) writes the jobs
    and returns the next job, which must reach a new connection whole."""
    ps = stand_in(k, *sopts)
    d, path, log = start_daemon(k)
    nxt = script(path, log, ps)
    came = ps.wait_for(lambda: ps.conn_bytes(2) == HEADER + nxt, timeout=60)
    out = {"log": read_text(log) or "", "next whole": came, "first": ps.conn_bytes(1),
           "second": ps.conn_bytes(2), "events": ps.events(), "told": TOLD.get(log),
           "written": WRITTEN.get(log)}
    d.terminate()
    d.wait(timeout=60)
    ps.stop()
    return out


def unread_then_next(path, log, ps):
    """A job of 1 MiB the print server stops reading after 300,000 bytes,
    then the next once the loss was told."""
    write_job(path, BIG)
    logged(log, LOST)
    logged(log, "Job 1 ended")
    nxt = b"the next job\n" + os.urandom(50000)
    write_job(path, nxt)
    return nxt


SECOND, TAIL = BIG[::-1], os.urandom(20000)


def two_jobs_then_next(path, log, ps):
    """A job of 1 MiB, and a second under way while the print server holds
    the first unread; the second ends once the loss was told, then a third
    follows."""
    write_job(path, BIG)
    logged(log, "Job 1 ended")
    fd = open_device(path)
    write(fd, SECOND)
    logged(log, LOST)
    write_after_cut(fd, log, TAIL)
    os.close(fd)
    logged(log, "Job 2 ended")
    nxt = b"the third job\n" + os.urandom(50000)
    write_job(path, nxt)
    return nxt


IDLE_A, IDLE_B = os.urandom(100000), os.urandom(100000)


def idle_writer(path, log, ps):
    """A writer that keeps the device open across the print server's idle
    close: its job is cut there (its rest never goes over a new connection:
    the writer is hung up, its next write fails), and the next job goes
    whole over a new one."""
    fd = open_device(path)
    write(fd, IDLE_A)
    ps.wait_for(lambda: ps.events("idle-close"), timeout=60)
    logged(log, "Data connection ended")
    write_after_cut(fd, log, IDLE_B)
    os.close(fd)
    logged(log, "Job 1 ended")
    nxt = b"after the idle close\n"
    write_job(path, nxt)
    return nxt


PAUSED_A, PAUSED_B = os.urandom(30000), os.urandom(30000)


def paused_writer(path, log, ps):
    """A writer that pauses while the print server, holding what it wrote
    unread, closes and then resets: the writer is hung up, its next write
    fails."""
    fd = open_device(path)
    write(fd, PAUSED_A)
    ps.wait_for(lambda: ps.events("close-unread-cue"), timeout=60)
    logged(log, CUT.format(1))
    write_after_cut(fd, log, PAUSED_B)
    os.close(fd)
    logged(log, "Job 1 ended")
    nxt = b"after the pause\n"
    write_job(path, nxt)
    return nxt


def reset_after_whole(path, log, ps):
    """A job the print server takes in whole and resets after reading a
    part of it."""
    write_job(path, SMALL)
    logged(log, "Job 1 ended")
    logged(log, LOST)
    nxt = b"after the reset\n"
    write_job(path, nxt)
    return nxt


# What the writer hands over before it holds back: more than the print
# server reads before it drops or closes.
HEAD = 2 << 20


def cut_in_the_middle(path, log, ps):
    """A job of 8 MiB the print server drops or closes after 1 MiB (reading
    on after a close); the writer holds back all but its first 2 MiB until
    the daemon told the job cut, so that the loss comes in the middle of the
    job however fast the writer, the daemon and the print server run (a
    daemon sending blocks of the whole job into a print server that reads on
    would otherwise see its close only after the job's end), and then fails
    to write it: the daemon hung it up (perhaps already in the first 2 MiB);
    the next job once the job ended."""
    fd = open_device(path)
    view = memoryview(HUGE[:HEAD])
    try:
        while view:
            view = view[os.write(fd, view):]
    except OSError:
        TOLD[log] = True
    WRITTEN[log] = HEAD - len(view)
    if not view:
        ps.wait_for(lambda: ps.events("close-cue") or ps.events("drop-cue"), timeout=60)
        logged(log, CUT.format(1))
        write_after_cut(fd, log, HUGE[HEAD:])
    os.close(fd)
    logged(log, "Job 1 ended")
    nxt = b"the next job\n" + os.urandom(100000)
    write_job(path, nxt)
    return nxt


def accounted(label, r, jobs, unread, reset=None):
    """Every byte of the jobs is accounted for: what the print server read,
    what it held unread when it closed, what the notice counts as not
    acknowledged and the rest not sent. A print server that resets at once
    (reset: its receive buffer) may have taken in bytes after it counted
    what it held, and bytes whose acknowledgement the reset overtook are
    counted twice."""
    read = len(r["first"]) - len(HEADER)
    at_least = sum(numbers(AT_LEAST, r["log"]))
    rest = sum(n for _, n in numbers(REST, r["log"]))
    missing = sum(len(j) for j in jobs) - (read + unread + at_least + rest)
    low, high = (-at_least, reset) if reset is not None else (0, 0)
    c.check(f"{label}: read, unread, lost and not sent add up to the jobs", low <= missing <= high,
            (read, unread, at_least, rest, missing, reset))


device_cases = [
    # label, stand-in options, script, runs
    ("device: closed with bytes unread", UNREAD, unread_then_next, 4),
    ("device: closed while idle, the writer keeping it open", ["--idle-close", "1"], idle_writer, 1),
    ("device: closed, then reset, while the writer pauses",
     ["--close-unread-after-bytes", str(len(HEADER)), "--pause-before-close", "1", "--reset-gap", "0.3"],
     paused_writer, 2),
    ("device: reset once the whole job was taken in", ["--drop-after-bytes", str(len(HEADER) + 100000)],
     reset_after_whole, 2),
    ("device: reset in the middle of a job", ["--drop-after-bytes", str(1 << 20)], cut_in_the_middle, 1),
    # An orderly close, the print server reading on: what the daemon still
    # holds of the job cannot go over another connection.
    ("device: closed in the middle of a job", ["--close-after-bytes", str(1 << 20)], cut_in_the_middle, 1),
]
runs = [(f"{label} #{i + 1}", device, next(slots), sopts, script)
        for label, sopts, script, n in device_cases for i in range(n)]
results = dict(at_once(runs))
for label, sopts, script, n in device_cases:
    for i in range(n):
        name = f"{label} #{i + 1}"
        r = results[name]
        log = r["log"]
        c.check(f"{name}: the next job whole over a new connection", r["next whole"],
                (len(r["second"]), log[-1500:]))
        if script is idle_writer:
            c.check(f"{name}: job 1 cut", re.search(CUT.format(1), log), log[-2000:])
            c.equal(f"{name}: the first part over the first connection", r["first"], HEADER + IDLE_A)
            c.check(f"{name}: the writer's write after the cut failed", r["told"], log[-1500:])
            c.equal(f"{name}: nothing after the cut counted", numbers(REST, log), [])
            continue
        c.check(f"{name}: the loss told once", log.count(LOST) == 1, log[-2000:])
        if script is unread_then_next:
            # Job 1 ended or was under way when the print server closed.
            c.check(f"{name}: job 1 named", re.search(CUT.format(1), log) or re.search(WHOLE.format(1), log),
                    log[-2000:])
            cue = [e for e in r["events"] if e["ev"] == "close-unread-cue"]
            if c.equal(f"{name}: one close", len(cue), 1):
                accounted(name, r, [BIG], cue[0]["unread_at_close"])
        elif script is cut_in_the_middle:
            c.check(f"{name}: job 1 cut", re.search(CUT.format(1), log), log[-2000:])
            c.check(f"{name}: the rest held back refused to the writer", r["told"], log[-1500:])
            cue = [e for e in r["events"] if e["ev"] == "drop-cue"]
            if cue:
                accounted(name, r, [HUGE[:r["written"]]], cue[0]["unread"], cue[0]["rcvbuf"])
        elif script is paused_writer:
            c.check(f"{name}: job 1 cut", re.search(CUT.format(1), log), log[-2000:])
            c.check(f"{name}: the writer's write after the cut failed", r["told"], log[-1500:])
            c.equal(f"{name}: nothing after the cut counted", numbers(REST, log), [])
        else:
            c.check(f"{name}: job 1 named", re.search(MAYBE.format(1), log) or re.search(WHOLE.format(1), log)
                    or re.search(CUT.format(1), log), log[-2000:])

# --- What the print server had not acknowledged touches two jobs: a print
# server with a small receive buffer stops reading in the first job of 1 MiB,
# so that its tail and the head of the second stay in the daemon's socket
# when it closes. netsend finds the job's end unacknowledged while the print
# server pauses 8 s: it waits, and the job is taken whole.
rmem = open(TCP_RMEM).read()
with open(TCP_RMEM, "w") as f:
    f.write("4096 65536 65536")
two = ["--close-unread-after-bytes", "300000", "--pause-before-close", "2"]
runs = [(f"device: two jobs unacknowledged #{i + 1}", device, next(slots), two, two_jobs_then_next)
        for i in range(3)]
runs.append(("netsend: the end unacknowledged while the print server pauses", sender, next(slots), "netsend",
             ["--pause-after-bytes", "2000", "--pause-seconds", "8"], SMALL, False))
results = at_once(runs)
with open(TCP_RMEM, "w") as f:
    f.write(rmem)
for name, r in results:
    if name.startswith("netsend"):
        check_whole(name, r)
        continue
    log = r["log"]
    c.check(f"{name}: the next job whole over a new connection", r["next whole"], (len(r["second"]),))
    c.check(f"{name}: the loss told once", log.count(LOST) == 1, log[-2000:])
    c.check(f"{name}: job 1 named with its unacknowledged bytes", re.search(WHOLE.format(1), log)
            and numbers(AT_LEAST, log), log[-2000:])
    c.check(f"{name}: job 2 cut", re.search(CUT.format(2), log), log[-2000:])
    c.check(f"{name}: the second writer's write after the cut failed", r["told"], log[-1500:])
    cue = [e for e in r["events"] if e["ev"] == "close-unread-cue"]
    if c.equal(f"{name}: one close", len(cue), 1):
        accounted(name, r, [BIG, SECOND], cue[0]["unread_at_close"])
c.report()
