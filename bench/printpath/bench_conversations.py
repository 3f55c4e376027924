#!/usr/bin/env python3
"""The print path's generated conversations in bulk, and a small job's time:
  - BENCH_CONVERSATIONS (300) conversations from seed BENCH_SEED (1000) on,
    the senders in turn (netsend, netpty's filter, netpty's device), a few
    at a time (BENCH_WORKERS, 6), each judged by the oracle of
    tests/e2e/printpath/convo.py; printed: the count by sender and kind of
    conversation, every failure with its seed and the command that runs it
    again, and the wall time;
  - a small job (BENCH_SMALL_BYTES, 1024) to a print server that reads it
    all at once, BENCH_RUNS (5) rounds: netsend, netpty's filter and the
    CUPS socket backend (taken from a cached Debian package of CUPS,
    CORVANE_CUPS_DEB_DIR or /var/cache/corvane-tests, unpacked into the
    sandbox only: `apt-get download cups` there) to the same print server
    in the same round, as medians with [min..max], beside the waits the
    protocol itself sets for such a job (the 2 s pause before the start
    job), each as a ratio.
Prints figures; never fails."""
import collections
import concurrent.futures
import glob
import os
import statistics
import subprocess
import sys
import time

SRC = os.environ.setdefault("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
sys.path.insert(0, os.path.join(SRC, "tests/e2e/printpath"))
import convo  # noqa: E402
from e2e import wait_until  # noqa: E402

N = int(os.environ.get("BENCH_CONVERSATIONS", "300"))
SEED = int(os.environ.get("BENCH_SEED", "1000"))
WORKERS = int(os.environ.get("BENCH_WORKERS", "6"))
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
SMALL = int(os.environ.get("BENCH_SMALL_BYTES", "1024"))
CUPS_DEBS = os.environ.get("CORVANE_CUPS_DEB_DIR", "/var/cache/corvane-tests")
# The protocol's own waits in a small job: the pause before the start job.
PROTOCOL_WAITS = {"netsend": 2.0}


def load():
    return "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg()) + f" on {os.cpu_count()} cores"


def conversations():
    convs = [convo.generate(SEED + i, convo.SENDERS[i % len(convo.SENDERS)]) for i in range(N)]
    tally = collections.Counter()
    failures = []
    t0 = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        futures = [(conv, pool.submit(convo.run, conv, k + 1)) for k, conv in enumerate(convs)]
        for conv, future in futures:
            try:
                bad = [(what, detail) for what, ok, detail in convo.judge(conv, future.result()) if not ok]
            except Exception as e:   # a conversation that broke counts as failed
                bad = [("ran", repr(e))]
            key = (conv["sender"], conv["kind"] + (" (away first)" if conv["before"] else ""))
            tally[key + ("failed" if bad else "passed",)] += 1
            if bad:
                failures.append((conv, bad))
    wall = time.monotonic() - t0
    print(f"{N} conversations in {wall:.0f} s ({WORKERS} at a time): "
          f"{N - len(failures)} as the README says, {len(failures)} not")
    keys = sorted({k[:2] for k in tally})
    for sender, kind in keys:
        print(f"  {sender:8} {kind:32} {tally[(sender, kind, 'passed')]:4} passed "
              f"{tally[(sender, kind, 'failed')]:4} failed")
    for conv, bad in failures:
        print(f"FAILED {convo.describe(conv)}")
        for what, detail in bad:
            print(f"    {what}: {str(detail)[-300:]!r}")
        print(f"    again: {convo.reproduce(conv)}")


def cups_backend():
    """The socket backend unpacked from the cached package, or None."""
    have = "/usr/lib/cups/backend/socket"
    if os.path.exists(have):
        return have
    debs = sorted(glob.glob(os.path.join(CUPS_DEBS, "cups_*.deb")))
    if not debs:
        return None
    out = "/tmp/cups-backend"
    os.makedirs(out, exist_ok=True)
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", debs[-1]], capture_output=True, check=True).stdout
    subprocess.run(["tar", "-x", "-C", out, "./usr/lib/cups/backend-available/socket"], input=tar, check=True)
    path = os.path.join(out, "usr/lib/cups/backend-available/socket")
    return path if os.path.exists(path) else None


def small_job(who, k, job, backend):
    """One small job to a print server that reads it all: its wall time,
    or None when it did not print."""
    files, env = convo.clocks(k)
    srv = convo.Server(k, {"conns": [[]]}, files)
    env = {"LANG": "C"}
    ports = ["-p", f"l{srv.port}", "-p", f"i{srv.ir}"]
    if who == "netsend":
        argv = [convo.NS, "-u", "bench", "-S", "127.0.0.1", "-n", "office", "-f", job, *ports, "127.0.0.1"]
    elif who == "filter":
        argv = [convo.NP, "-p", "1", "-f", job, *ports, "127.0.0.1"]
    else:
        argv = [backend, "1", "bench", "small", "1", "", job]
        env["DEVICE_URI"] = f"socket://127.0.0.1:{srv.port}"
    t0 = time.perf_counter()
    rc = subprocess.run(argv, env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - t0
    wait_until(lambda: srv.events("end"), 10)
    srv.stop()
    return wall if rc == 0 else None


def small_jobs():
    job = "/tmp/bench-small.job"
    with open(job, "wb") as f:
        f.write(os.urandom(SMALL))
    backend = cups_backend()
    who = ["netsend", "filter"] + (["cups"] if backend else [])
    if not backend:
        print("CUPS socket backend: not found (apt-get download cups into "
              f"{CUPS_DEBS}); netsend and the filter alone")
    times = collections.defaultdict(list)
    for r in range(RUNS):
        order = who[r % len(who):] + who[:r % len(who)]   # in turn which goes first
        for i, w in enumerate(order):
            t = small_job(w, 900 + i, job, backend)
            times[w].append(t)
    print(f"a small job ({SMALL} bytes), {RUNS} rounds, median [min..max]:")

    def fig(values):
        ok = [v for v in values if v is not None]
        if not ok:
            return "never printed"
        return f"{statistics.median(ok):.3f} s [{min(ok):.3f}..{max(ok):.3f}]" + \
            (f", {len(values) - len(ok)} not printed" if len(ok) < len(values) else "")
    for w in who:
        print(f"  {w:8} {fig(times[w])}")
    med = {w: statistics.median([v for v in times[w] if v is not None] or [float('nan')]) for w in who}
    if "cups" in med:
        for w in ("netsend", "filter"):
            print(f"  {w} / CUPS socket backend: {med[w] / med['cups']:.1f}")
    for w, floor in PROTOCOL_WAITS.items():
        print(f"  {w} / the protocol's own waits ({floor:.0f} s): {med[w] / floor:.2f}")


def main():
    print(f"start: {load()}")
    convo.setup()
    small_jobs()
    conversations()
    print(f"end: {load()}")


if __name__ == "__main__":
    main()
