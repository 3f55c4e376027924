#!/usr/bin/env python3
"""netpty's device with writers that follow each other closely: each of 20
writers opens the device, writes a job of its own (its number first) and
closes it, the next one opening it a moment later (at once, 1, 10 and 40 ms:
the pattern of the writes, not a wait for the daemon), several daemons at
once. The print server resets the first connection in the middle of the
writers. Whatever the gap: every later connection carries whole jobs only,
in order (no byte of the cut job's rest goes out with the next one), and no
loss its writers were not told of goes without a notice. Where the
writers are far enough apart for the kernel to tell them apart (10 ms and
more), each writer is one job, and the notices name exactly the jobs the
print server did not get whole. A last job after the writers marks when
all of them were handled."""
import concurrent.futures
import os
import re
import subprocess
import time

from pplib import BIN, PrintServer, device_ready, port_header
from e2e import Checker, bound, read_text, wait_until

NP = f"{BIN}/netpty"
HEADER = port_header(1, 0x01, " ", " ", "", "", b"\xff" * 6 + b"\x00")
NAMED = re.compile(r"Job (\d+), begun [^\n]*, (?:was|may) not")
WRITERS = 20
c = Checker()


def jobs_of(seed):
    """The writers' jobs: 40-80 kB each, larger than what the print server's
    small buffer holds unread, so that a reset never throws away a whole job
    it acknowledged."""
    rnd = __import__("random").Random(seed)
    return [b"<job %02d>" % i + rnd.randbytes(rnd.randrange(40000, 80000)) for i in range(WRITERS)]


def split_whole(body, jobs):
    """The jobs a connection's bytes are made of, in order, when they are
    whole jobs one after another; None otherwise."""
    at, out = 0, []
    while at < len(body):
        i = next((i for i, j in enumerate(jobs) if body.startswith(j, at)), None)
        if i is None:
            return None
        out.append(i)
        at += len(jobs[i])
    return out


def outcome(log, ps, jobs):
    """The jobs the print server did not get whole, and the numbers the
    daemon named."""
    conns = [ps.conn_bytes(n) for n in range(1, len(ps.events("data-conn")) + 1)]
    printed = {i for i, j in enumerate(jobs) if any(j in b for b in conns)}
    return set(range(WRITERS)) - printed, {int(m) for m in NAMED.findall(log)}


LAST = b"<the last job>" + bytes(range(256)) * 64


def settled(log, ps):
    """The last job is on a connection after the reset, or the reset came
    after it went out, and the notice names the last job begun."""
    if any(LAST in ps.conn_bytes(n) for n in range(2, len(ps.events("data-conn")) + 1)):
        return True
    begun = [int(n) for n in re.findall(r"Job (\d+) begun", log)]
    named = [int(n) for n in NAMED.findall(log)]
    return bool(begun and named) and max(named) == max(begun) and f"Job {max(begun)} ended" in log


def run_row(k, gap):
    jobs = jobs_of(k)
    drop = len(HEADER) + sum(len(j) for j in jobs[:WRITERS // 3]) + 20000
    ps = PrintServer("--data-port", str(9500 + k), "--ir-ports", str(9700 + k), "--no-raw",
                     "--rcvbuf", "8192", "--drop-after-bytes", str(drop))
    log = f"/tmp/wr{k}.log"
    path = f"/dev/wr{k}"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", f"wr{k}", "-p", "1", "-p", f"l{9500 + k}",
                          "-p", f"i{9700 + k}", "127.0.0.1"], env=dict(os.environ, LANG="C"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    out = {"linked": wait_until(lambda: device_ready(path), 60), "told": set()}
    if out["linked"]:
        for i, job in enumerate(jobs):
            fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
            try:
                view = memoryview(job)
                while view:
                    view = view[os.write(fd, view):]
            except OSError:
                out["told"].add(i)   # the write failed: the writer knows
            os.close(fd)
            if gap:
                time.sleep(gap)
        # A last job once the writers are done: once it is on the print
        # server whole, everything before it went out.
        fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
        os.write(fd, LAST)
        os.close(fd)
        out["settled"] = wait_until(lambda: settled(read_text(log) or "", ps), 90)
    d.terminate()
    try:
        d.wait(timeout=bound(60))
    except subprocess.TimeoutExpired:
        d.kill()
        d.wait()
    out["log"] = read_text(log) or ""
    out["conns"] = [ps.conn_bytes(n) for n in range(1, len(ps.events("data-conn")) + 1)]
    out["jobs"] = jobs
    out["outcome"] = outcome(out["log"], ps, jobs)
    ps.stop()
    return out


rows = [(gap, n) for gap in (0, 0.001, 0.01, 0.04) for n in range(2)]
with concurrent.futures.ThreadPoolExecutor(max_workers=len(rows)) as pool:
    futures = [(gap, n, pool.submit(run_row, 1 + i, gap)) for i, (gap, n) in enumerate(rows)]
    results = [(gap, n, f.result()) for gap, n, f in futures]

for gap, n, r in results:
    name = f"{int(gap * 1000)} ms apart #{n + 1}"
    with c.case(name):
        log = r["log"]
        if not c.check(f"{name}: device link made", r["linked"], log[-1500:]):
            continue
        jobs, conns = r["jobs"], r["conns"]
        c.check(f"{name}: the job after the writers reached the print server", r["settled"],
                ([len(b) for b in conns], log[-2000:]))
        first = conns[0][len(HEADER):] if conns else b""
        c.check(f"{name}: the first connection the jobs in order, up to the reset",
                b"".join(jobs).startswith(first), len(first))
        later = [split_whole(b[len(HEADER):], jobs + [LAST]) for b in conns[1:]]
        c.check(f"{name}: every later connection whole jobs only", all(s is not None for s in later),
                ([len(b) for b in conns], [[(i, b.find(j[:10]), b.find(j) >= 0) for i, j in enumerate(jobs)
                                            if j[:10] in b] for b in conns], log[-3000:]))
        lost, named = r["outcome"]
        numbered = len(re.findall(r"Job \d+ ended", log))
        # Closer than the kernel tells writers apart, jobs are numbered
        # otherwise than the writers: a loss is told, not counted.
        untold = lost - r["told"]
        c.check(f"{name}: a loss not told to the writers named",
                not untold or named, (sorted(lost), sorted(r["told"]), sorted(named)))
        if gap >= 0.01:
            c.check(f"{name}: one job per writer (and the last job)", numbered == WRITERS + 1,
                    (numbered, log[-6000:]))
            c.equal(f"{name}: the jobs named are those not printed", sorted(i + 1 for i in lost),
                    sorted(named - {WRITERS + 1}))
c.report()
