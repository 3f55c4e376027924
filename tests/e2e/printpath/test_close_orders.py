#!/usr/bin/env python3
"""netsend and netpty in filter mode against print servers that end a job's
connection in every order: one that stops reading near the end of the job,
closes its side (in the middle of the job, once all of its data came, or as
the job's end reaches it, also just before the program's closing
begins) and resets 0.3 to 4 seconds later, before or after the job's input
ended; one that takes the whole job and then
resets; one that closes in the middle of the job while its input waits.
Each is a lost job: the notice, status 1 (the status the spoolers try
again), never 0, and never a second connection. A slow but steady print
server (a small receive window, read at 150 to 400 kB/s, the job's draining
well over 5 seconds after its input ended) gets the whole job and status 0,
and so does one that answers at the job's end and closes in order. One that
takes nothing for hours (at the job's end or in its middle), or refuses the
connection for hours, is waited for and named in a notice, and gets the
whole job once it reads on or is there; one that vanishes meanwhile is
lost by TCP's own time-out; a signal that stops a job leaves a line in the
log and on standard error. Each run has
its own print server and ports; the runs of a table run at once, racy rows
several times."""
import concurrent.futures
import os
import re
import signal
import subprocess
import threading
import time

from pplib import BIN, PrintServer, port_header
from e2e import Checker, bound, read_text, wait_until

NS = f"{BIN}/netsend"
NP = f"{BIN}/netpty"
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
LOST = "Connection to printer was lost."
CLOCKSHIFT = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/clockshift.so")
# The program's closing held until the print server's close came.
CLOSE_FIRST = {"LD_PRELOAD": os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/close_first.so"),
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
EOJ = bytes.fromhex("A50006400501001234")   # netsend's end of job (the stand-in's job id)
JOB = os.urandom(300000)
c = Checker()
slots = iter(range(1, 200))

# A sender's send buffer as large as a busy host's (4 MiB from the start, in
# this test's own network namespace): the whole job is handed over at once,
# so a slow print server's draining runs long after the job's input ended.
with open("/proc/sys/net/ipv4/tcp_wmem", "w") as f:
    f.write("4096 4194304 4194304")


def stand_in(k, *options, raw=False):
    """The print server of run k; raw: the data port refused, the raw port
    (9100) taken, as a print server that speaks no port header."""
    ports = ["--no-data"] if raw else ["--no-raw"]
    return PrintServer("--data-port", str(9500 + k), "--ir-ports", str(9700 + k), *ports, *options)


def argv(program, k, log, trace=True):
    """netsend, netpty's filter behind the port header ("filter"), or
    netpty's filter finding the data port refused and taking the raw port
    ("raw filter")."""
    ports = ["-p", f"l{9500 + k}", "-p", f"i{9700 + k}"]
    x = ["-x"] if trace else []
    if program == "netsend":
        return [NS, *x, "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-l", log, *ports, "127.0.0.1"]
    if program == "raw filter":
        return [NP, *x, "-l", log, *ports, "127.0.0.1"]
    return [NP, *x, "-l", log, "-p", "1", *ports, "127.0.0.1"]


def feed_whole(p, ps, data):
    p.stdin.write(data)


def held_until(cue, last=20000):
    """A feed that holds the job's last bytes until the print server's cue
    event came: the print server acts while the program waits for input."""
    def feed(p, ps, data):
        p.stdin.write(data[:-last])
        p.stdin.flush()
        ps.wait_for(lambda: ps.events(cue), timeout=60)
        p.stdin.write(data[-last:])
    return feed


def open_until(cue):
    """A feed that hands over the whole job but ends the input only once the
    print server's cue event came."""
    def feed(p, ps, data):
        p.stdin.write(data)
        p.stdin.flush()
        ps.wait_for(lambda: ps.events(cue), timeout=60)
    return feed


GAPS = ["0.3", "1.5", "4"]


def sender(k, program, sopts, data=JOB, feed=feed_whole, env=None, trace=True):
    """The program with the job on standard input: its status, log,
    standard error, and the print server's record."""
    ps = stand_in(k, *sopts, raw=program == "raw filter")
    log = f"/tmp/send{k}.log"
    p = subprocess.Popen(argv(program, k, log, trace), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LANG="C", **(env or {})))
    err, fed = [], []
    reader = threading.Thread(target=lambda: err.append(p.stderr.read()), daemon=True)
    reader.start()

    def feeder():
        try:
            feed(p, ps, data)
            p.stdin.close()
            fed.append(time.time())
        except (BrokenPipeError, ValueError):
            pass   # the program ended before it read the whole job: its status says why
    writer = threading.Thread(target=feeder, daemon=True)
    writer.start()
    try:
        rc = p.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = "hung"
    writer.join(timeout=10)
    reader.join(timeout=10)
    out = {"rc": rc, "log": read_text(log) or "", "err": (err or [b""])[0].decode("latin-1"),
           "conns": len(ps.events("data-conn")), "eoj": [open(e["file"], "rb").read() for e in ps.packets("eoj")],
           "raw": ps.conn_bytes(1), "events": ps.events(), "fed": fed[0] if fed else None}
    ps.stop()
    return out


def at_once(runs):
    """Runs each (label, function, args...) in a thread of its own; their
    results by label."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
        futures = [(label, pool.submit(fn, *args)) for label, fn, *args in runs]
        return {label: f.result() for label, f in futures}


def cue(r, name):
    found = [e for e in r["events"] if e["ev"] == name]
    return found[0] if found else None


def check_lost(label, r):
    c.equal(f"{label}: status", r["rc"], 1)
    c.check(f"{label}: the lost connection told", LOST in r["log"], r["log"][-1500:])
    c.equal(f"{label}: no second connection", r["conns"], 1)


def check_whole(label, r, program, data):
    c.equal(f"{label}: status", r["rc"], 0)
    c.check(f"{label}: nothing told lost", LOST not in r["log"], r["log"][-1500:])
    c.equal(f"{label}: one connection", r["conns"], 1)
    if program == "netsend":
        c.check(f"{label}: the job whole", r["eoj"] == [data], [len(d) for d in r["eoj"]])
    else:
        head = b"" if program == "raw filter" else HEADER
        c.check(f"{label}: the job whole", r["raw"] == head + data, len(r["raw"]))


# --- The print server's close and reset in every order. The
# stand-in stops reading near the end of the job and holds the rest unread
# in a receive buffer large enough for it.
HOLD = ["--rcvbuf", "262144"]


def orders(program):
    """The orders of a program: label, stand-in options (without the gap),
    feed, gaps, runs. The print server's close comes before the program's
    shutdown: once the program's side is closed too, TCP drops a later
    reset unseen (what the print server then throws away counts as taken)."""
    tail = ["--stop-after-bytes", "250000", "--fin-when", f"tail={JOB[-32:].hex()}"]
    out = [
        # The close in the middle of the job, its last bytes still held
        # back from the program.
        ("closed before the job's data ended", HOLD + ["--stop-after-bytes", "200000", "--fin-when",
                                                       "unread=50000"], held_until("fin-cue"), ["1.5"], 1),
        # The job's data all handed over, the input still open: the close,
        # and the reset before or after the input ends.
        ("closed once the job's data came, the input ending after the reset", HOLD + tail,
         open_until("reset-cue"), GAPS, 1),
        ("closed once the job's data came, the input ending before the reset", HOLD + tail,
         open_until("fin-cue"), GAPS, 1),
    ]
    # Both wait for the print server to close before their own shutdown:
    # a close as the end of the job reaches it comes first, and the reset
    # after it reaches them.
    end = EOJ if program == "netsend" else JOB[-32:]
    out.append(("closed as the end of the job arrives", HOLD + ["--stop-after-bytes", "250000", "--fin-when",
                                                               f"tail={end.hex()}"], feed_whole, GAPS, 2))
    return out


runs, table = [], []
for program in ("netsend", "filter"):
    for label, sopts, feed, gaps, n in orders(program):
        for gap in gaps:
            for i in range(n):
                name = f"{program}: {label}, reset {gap} s later #{i + 1}"
                table.append((name, "order"))
                runs.append((name, sender, next(slots), program, sopts + ["--reset-gap", gap], JOB, feed))
    # The close there before the program's closing begins (held until it
    # came, as when it arrives just after the program's last look): the
    # program keeps its side open for the grace, and hears the reset.
    name = f"{program}: closed before the program's closing began, reset 0.3 s later"
    end = EOJ if program == "netsend" else JOB[-32:]
    table.append((name, "order"))
    runs.append((name, sender, next(slots), program,
                 HOLD + ["--stop-after-bytes", "250000", "--fin-when", f"tail={end.hex()}", "--reset-gap", "0.3"],
                 JOB, feed_whole, CLOSE_FIRST))
    # Everything read, then a reset: as a loss, since the reset cannot be
    # told from one that threw bytes away; netsend also when the print
    # server closes first (on a plain connection the print server learns
    # of the job's end only from the filter's close, after which no reset
    # can reach it).
    for end in ("reset", "fin-reset") if program == "netsend" else ("reset",):
        name = f"{program}: the whole job taken, then {end}"
        table.append((name, "end"))
        runs.append((name, sender, next(slots), program, ["--at-end", end, "--reset-gap", "0.3"]))
    # A close in the middle of the job while its input waits: one
    # connection only, the job lost.
    name = f"{program}: closed in the middle of the job, reading on"
    table.append((name, "middle"))
    runs.append((name, sender, next(slots), program, ["--close-after-bytes", "100000"], JOB,
                 held_until("close-cue", 150000)))
    name = f"{program}: closed while the job's input waits (the port's idle time-out)"
    table.append((name, "middle"))
    runs.append((name, sender, next(slots), program, ["--idle-close", "3"], JOB, held_until("idle-close", 150000)))

# --- A printer that answers at the job's end and then closes in order
# took the job: netsend with no Corvane server listening (the job prints
# untracked) and with the IR port refused too, netpty's filter on the raw
# port (the answer after its close).
ANSWER = "@PJL USTATUS JOB\\r\\nEND\\r\\n"
ANSWERS = [("netsend", "no Corvane server", ["--respond-on-eoj", ANSWER, "--close-on-eoj"]),
           ("netsend", "no Corvane server, the IR port refused",
            ["--respond-on-eoj", ANSWER, "--close-on-eoj", "--ir-ports", ""]),
           ("raw filter", "the raw port", ["--respond-on-eoj", ANSWER])]
for program, where, sopts in ANSWERS:
    name = f"{program}: an answer at the job's end, then an orderly close ({where})"
    table.append((name, "answer"))
    runs.append((name, sender, next(slots), program, sopts))

# --- A slow printer: a 16 KiB window read steadily.
SLOW = [("150 kB/s", 150000, 2 << 20), ("400 kB/s", 400000, 3 << 20)]
slow_jobs = {}
for program in ("netsend", "filter"):
    for rate_label, rate, size in SLOW:
        name = f"{program}: a slow printer at {rate_label}"
        slow_jobs[name] = os.urandom(size)
        table.append((name, "slow"))
        runs.append((name, sender, next(slots), program, ["--rcvbuf", "16384", "--read-rate", str(rate)],
                     slow_jobs[name]))

results = at_once(runs)
for name, kind in table:
    r = results[name]
    program = "netsend" if name.startswith("netsend") else "filter"
    with c.case(name):
        if kind == "answer":
            program = name.split(":")[0]
            check_whole(name, r, program, JOB)
            c.check(f"{name}: the answer reached the log", "USTATUS JOB" in r["log"], r["log"][-1500:])
            continue
        if kind == "slow":
            check_whole(name, r, program, slow_jobs[name])
            done = cue(r, "closed")
            if r["fed"] and done:
                c.check(f"{name}: the print server still read for over 5 s after the input ended",
                        done["t"] - r["fed"] > 5, round(done["t"] - r["fed"], 1))
            continue
        check_lost(name, r)
        if kind == "order":
            fin = cue(r, "fin-cue")
            c.check(f"{name}: the stand-in closed with bytes unread", fin and fin["unread"] > 0, fin)
            c.check(f"{name}: the close came before the program's shutdown", fin and not fin["peer_fin"], fin)


# --- A print server that takes nothing for hours, or refuses the
# connection for hours (its clocks run ahead once it stopped): the program
# waits, tells of it in a notice naming the print server, and once the
# print server reads on, or is there, the job prints whole.
def clock_ahead(k):
    """The environment of a program whose clocks run ahead by what the
    returned stepper adds."""
    files = [f"/tmp/shift{k}", f"/tmp/shift{k}.mono"]
    for path in files:
        with open(path, "w") as f:
            f.write("0")
    env = {"LD_PRELOAD": CLOCKSHIFT, "CLOCKSHIFT_FILE": files[0], "CLOCKSHIFT_MONOTONIC_FILE": files[1],
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}

    def step(seconds):
        for path in files:
            now = int(open(path).read() or 0)
            with open(path + ".tmp", "w") as f:
                f.write(str(now + seconds))
            os.rename(path + ".tmp", path)
    return env, step


STALLED = "The print server 127.0.0.1 has taken nothing of the job for "
AWAY = "The print server 127.0.0.1 has refused or not answered the connection for "


def until_told(p, log, step, told):
    """Runs the program's clocks ahead 5 minutes every 0.2 s until its log
    tells the wait; whether it did while the program still ran."""
    end = time.monotonic() + bound(60)
    while p.poll() is None and time.monotonic() < end and told not in (read_text(log) or ""):
        step(300)
        time.sleep(0.2)
    return told in (read_text(log) or "") and p.poll() is None


def finished(p, log, data, ps, program, waited):
    try:
        rc = p.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = "hung"
    out = {"rc": rc, "log": read_text(log) or "", "err": p.stderr.read().decode("latin-1"), "waited": waited,
           "conns": len(ps.events("data-conn")), "eoj": [open(e["file"], "rb").read() for e in ps.packets("eoj")],
           "raw": ps.conn_bytes(1), "data": data, "program": program}
    ps.stop()
    return out


def paused(k, program, data):
    """A print server that stops reading once 100 kB came, its clocks then
    running ahead for hours; told to read on once the notice came."""
    env, step = clock_ahead(k)
    ps = stand_in(k, "--stop-after-bytes", "100000", "--rcvbuf", "65536")
    log = f"/tmp/paused{k}.log"
    p = subprocess.Popen(argv(program, k, log), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LANG="C", **env))

    def feed():
        try:
            p.stdin.write(data)
            p.stdin.close()
        except BrokenPipeError:
            pass
    threading.Thread(target=feed, daemon=True).start()
    waited = ps.wait_for(lambda: ps.events("stop-cue"), timeout=60) and until_told(p, log, step, STALLED)
    ps.control(cmd="resume")
    return finished(p, log, data, ps, program, waited)


def paused_device(k, data):
    """netpty's device: a writer's job to a print server that stops reading
    once 100 kB came, the daemon's clocks then running ahead for hours;
    told to read on once the notice came, it must get the job whole."""
    env, step = clock_ahead(k)
    ps = stand_in(k, "--stop-after-bytes", "100000", "--rcvbuf", "65536")
    log, path = f"/tmp/paused{k}.log", f"/dev/stall{k}"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", f"stall{k}", "-p", "1", "-p", f"l{9500 + k}", "-p",
                          f"i{9700 + k}", "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=dict(os.environ, LANG="C", **env))
    waited = False
    if wait_until(lambda: os.path.islink(path) and os.path.exists(path), 60):
        def write():
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
                view = memoryview(data)
                while view:
                    view = view[os.write(fd, view):]
                os.close(fd)
            except OSError:
                pass
        threading.Thread(target=write, daemon=True).start()
        waited = ps.wait_for(lambda: ps.events("stop-cue"), timeout=60) and until_told(d, log, step, STALLED)
    ps.control(cmd="resume")
    whole = ps.wait_for(lambda: ps.conn_bytes(1) == HEADER + data, timeout=60)
    d.terminate()
    d.wait()
    out = {"waited": waited, "whole": whole, "log": read_text(log) or "", "err": d.stderr.read().decode("latin-1"),
           "conns": len(ps.events("data-conn")), "got": len(ps.conn_bytes(1))}
    ps.stop()
    return out


def refused(k, program):
    """No print server on the ports at all, the clocks running ahead for
    hours; one is started once the notice came."""
    env, step = clock_ahead(k)
    log = f"/tmp/refused{k}.log"
    data = b"a job for a print server that is away\n"
    p = subprocess.Popen(argv(program, k, log), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LANG="C", **env))
    p.stdin.write(data)
    p.stdin.close()
    waited = until_told(p, log, step, AWAY)
    return finished(p, log, data, stand_in(k), program, waited)


def signalled(k, program):
    """A job the print server stops reading: SIGTERM once it stopped."""
    ps = stand_in(k, "--stop-after-bytes", "100000")
    log = f"/tmp/signal{k}.log"
    p = subprocess.Popen(argv(program, k, log, trace=False), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LANG="C"))

    def feed():
        try:
            p.stdin.write(os.urandom(4 << 20))
            p.stdin.close()
        except BrokenPipeError:
            pass
    threading.Thread(target=feed, daemon=True).start()
    stopped = ps.wait_for(lambda: ps.events("stop-cue"), timeout=60)
    before = read_text(log) or ""
    p.send_signal(signal.SIGTERM)
    try:
        rc = p.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        p.kill()
        rc = "still running"
    ps.stop()
    return {"rc": rc, "stopped": stopped, "before": before, "log": read_text(log) or "",
            "err": p.stderr.read().decode("latin-1")}


runs = []
for program in ("netsend", "filter"):
    # Stopped once the job was all handed over, and in the middle of a
    # large job (its input still coming).
    runs.append((f"{program}: a print server that takes nothing for hours, then reads on", paused, next(slots),
                 program, JOB))
    runs.append((f"{program}: a print server that takes nothing for hours in the middle of the job, then reads on",
                 paused, next(slots), program, os.urandom(16 << 20)))
    runs.append((f"{program}: connection refused for hours, then taken", refused, next(slots), program))
    runs.append((f"{program}: a signal while the print server stopped reading", signalled, next(slots), program))
runs.append(("device: a print server that takes nothing for hours in the middle of a job, then reads on",
             paused_device, next(slots), os.urandom(8 << 20)))
results = at_once(runs)
for name, r in results.items():
    with c.case(name):
        if name.startswith("device"):
            c.check(f"{name}: a notice names the print server while the daemon waits", r["waited"],
                    (r["log"][-1500:], r["err"][-500:]))
            c.check(f"{name}: nothing told lost", LOST not in r["log"], r["log"][-1500:])
            c.check(f"{name}: the job whole over one connection", r["whole"] and r["conns"] == 1,
                    (r["got"], r["conns"]))
        elif "for hours" in name:
            c.check(f"{name}: a notice names the print server while the program waits", r["waited"],
                    (r["log"][-1500:], r["err"][-500:]))
            check_whole(name, r, r["program"], r["data"])
        else:
            c.check(f"{name}: the print server stopped", r["stopped"])
            c.check(f"{name}: ended by the signal", r["rc"] != "still running", r["err"][-500:])
            said = r["log"][len(r["before"]):]
            c.check(f"{name}: the log says the signal ended the job", re.search(r"TERM|[Ss]ignal", said),
                    said[-1000:])
            c.check(f"{name}: standard error says so", re.search(r"TERM|[Ss]ignal", r["err"]), r["err"][-500:])


# --- A print server that vanishes while it takes nothing: the loopback
# taken down, so that nothing answers the program's probes, TCP's own
# time-out (its retries cut to 3 in this test's network namespace) is the
# verdict: the job lost.
def vanished(k, program):
    ps = stand_in(k, "--stop-after-bytes", "100000", "--rcvbuf", "65536")
    log = f"/tmp/vanished{k}.log"
    p = subprocess.Popen(argv(program, k, log), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LANG="C"))
    threading.Thread(target=lambda: (p.stdin.write(JOB), p.stdin.close()), daemon=True).start()
    stopped = ps.wait_for(lambda: ps.events("stop-cue"), timeout=60)
    subprocess.run(["ip", "link", "set", "lo", "down"], check=True)
    try:
        rc = p.wait(timeout=bound(120))
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = "hung"
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    ps.stop()
    return {"rc": rc, "stopped": stopped, "log": read_text(log) or ""}


with open("/proc/sys/net/ipv4/tcp_retries2", "w") as f:
    f.write("3")
for k, program in enumerate(("netsend", "filter"), next(slots)):
    name = f"{program}: a print server that vanishes while it takes nothing"
    with c.case(name):
        r = vanished(k, program)
        c.check(f"{name}: the print server stopped", r["stopped"])
        c.equal(f"{name}: status", r["rc"], 1)
        c.check(f"{name}: the lost connection told", LOST in r["log"], r["log"][-1500:])
c.report()
