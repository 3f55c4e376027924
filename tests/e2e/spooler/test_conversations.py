#!/usr/bin/env python3
"""A real spooler (argument: lprng or bsd) on generated conversations
(tests/e2e/printpath/convo.py): queues on netsend and netpty's filter (the
site's filter script runs them) and on netpty's device (the queue's device),
with jobs one at a time and several queued at once, each queue against a
scripted print server of its own. A queue's plan comes from its seed: on
the filter queues each job meets the print server's faults on its first
tries (fewer than the spooler's tries) and then a try that prints; on the
device the first connection has the fault and the later ones print.
The README's rules: a filter queue prints each job whole exactly once, its
lost tries told, and ends empty; on the device every job prints whole or is
named as not printed, or perhaps not (the spooler tried a cut job again; a
job that had gone out on the faulty connection before a reset is named
with the one the fault touched); BSD lpd writes all the jobs queued
at once through one open, which netpty takes as one job, so that those it
had written whole before the cut are lost with the cut one, under its
number. A failure prints the queue's seed and plan."""
import os
import random
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "printpath"))
import convo  # noqa: E402
from spooler_common import KIND  # noqa: E402
from e2e import BIN, Checker, read_text, wait_until  # noqa: E402

SPOOLER = os.path.join(os.environ["CORVANE_SRC"], "tests", "lib", "spooler.sh")
TRIES = {"lprng": 3, "bsd": 5}[KIND]
# Kinds a spooler's try meets: those the print server's own buffer (256 KiB)
# decides, whatever the spooler's pace (a close in the middle that reads on
# and a slow small window are the direct senders' rows).
KINDS = {"good": "printed", "pause": "printed", "pause-at-end": "printed", "respond": "printed",
         "respond-at-end": "printed", "reset-mid": "lost", "close-unread": "lost", "fin-reset": "lost"}
SEEDS = {"netsend": (11, 12), "filter": (21, 22), "device": (31, 32)}
c = Checker()
T0 = time.monotonic()


def try_script(rng, sender, size, lost):
    """One try's script: a fault that loses the job, or one that prints it."""
    while True:
        kind, (label, steps, _, verdict) = convo.fault(rng, sender, size, allow_untold=False)
        if kind in KINDS and (verdict == "lost") == lost:
            return f"{kind}: {label}", steps


def plan(seed, sender, queued):
    """The queue's jobs and the print server's script for each connection."""
    rng = random.Random(seed)
    jobs = [rng.randint(2, 200000) for _ in range(rng.choice([2, 3]))]
    conns, labels, faults = [], [], []
    for j, size in enumerate(jobs):
        n = rng.randint(0, min(2, TRIES - 1)) if sender != "device" else int(j == 0)
        faults.append(n)
        for _ in range(n):
            label, steps = try_script(rng, sender, size, True)
            conns.append(steps)
            labels.append(f"job {j + 1} try: {label}")
        if sender != "device":
            label, steps = try_script(rng, sender, size, False)
            conns.append(steps)
            labels.append(f"job {j + 1} last try: {label}")
    return {"seed": seed, "sender": sender, "queued": queued, "jobs": jobs, "conns": conns, "labels": labels,
            "faults": faults}


queues = {}
k = 0
for sender, seeds in SEEDS.items():
    for queued, seed in zip((False, True), seeds):
        k += 1
        name = {"netsend": "ns", "filter": "fp", "device": "dv"}[sender] + str(k)
        queues[name] = dict(plan(seed, sender, queued), k=k)

# The site's filter script: queues named ns<k> go through netsend, fp<k>
# through netpty's filter, each to the print server of slot k, on clocks
# the print server moves on.
with open(f"{BIN}/halvern_filter.sh", "w") as f:
    f.write("#!/bin/sh\n"
            "queue=$(basename \"$PWD\")\n"
            "k=${queue#??}\n"
            "ports=\"-p l$((10000 + 2 * k)) -p i$((10001 + 2 * k))\"\n"
            f"export LD_PRELOAD={convo.CLOCKSHIFT} ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"\n"
            f"export CLOCKSHIFT_FILE={convo.CLOCK_DIR}/shift$k CLOCKSHIFT_MONOTONIC_FILE={convo.CLOCK_DIR}/shift$k.mono\n"
            "case $queue in\n"
            f"ns*) exec {BIN}/netsend -x -u ann -S 127.0.0.1 -n \"$queue\" $ports -l /tmp/$queue.log 127.0.0.1 ;;\n"
            f"*) exec {BIN}/netpty -x -p 1 $ports -l /tmp/$queue.log 127.0.0.1 ;;\n"
            "esac\n")
os.chmod(f"{BIN}/halvern_filter.sh", 0o755)


def printcap_line(q):
    """The queue's entry: no banner or form feed between jobs; LPRng tries
    a job again a second after a failure rather than ten (BSD lpd has no
    such field and passes it by)."""
    common = f"sd=/var/spool/lpd/{q}:sh:sf:mx#0:connect_interval=1"
    if q.startswith("dv"):
        return f"{q}:lp=/dev/convo{queues[q]['k']}:{common}\n"
    return f"{q}:lp=/dev/null:{common}:if={BIN}/halvern_filter\n"


r = subprocess.run(["bash", SPOOLER, "start", KIND, "--printcap"],
                   input="".join(printcap_line(q) for q in queues).encode(), capture_output=True)
if not c.equal("spooler started", r.returncode, 0):
    print(r.stdout, r.stderr)
    c.report()
convo.setup()

servers, daemons = {}, {}
for q, p in queues.items():
    files, env = convo.clocks(p["k"])
    p["datas"] = [convo.job_data(p["seed"], n, i) for i, n in enumerate(p["jobs"])]
    tail = convo.EOJ if p["sender"] == "netsend" else p["datas"][0][-32:]
    servers[q] = convo.Server(p["k"], {"rcvbuf": 262144, "conns": p["conns"], "tail": tail.hex(),
                                       "size": len(p["datas"][0])}, files)
    if p["sender"] == "device":
        srv = servers[q]
        daemons[q] = subprocess.Popen([convo.NP, "-x", "-l", f"/tmp/{q}.log", "-d", f"convo{p['k']}", "-p", "1",
                                       "-p", f"l{srv.port}", "-p", f"i{srv.ir}", "127.0.0.1"],
                                      env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.islink(f"/dev/convo{p['k']}") and os.path.exists(f"/dev/convo{p['k']}"), 60)


def queue_empty(q):
    return subprocess.run(["bash", SPOOLER, "wait", q, "1"], capture_output=True).returncode == 0


def lpr(q, i):
    path = f"/tmp/{q}-{i}.job"
    with open(path, "wb") as f:
        f.write(queues[q]["datas"][i])
    subprocess.run(["lpr", f"-P{q}", path], check=True)


def streams(q):
    srv = servers[q]
    return [convo.payload(srv.conn_bytes(n), q.startswith("ns")) for n in range(1, srv.conns() + 1)]


def copies(q, data):
    """Whole copies of a job the print server read: a connection's data
    (with its end of job, for netsend) or, on the device, a stretch of it."""
    if q.startswith("dv"):
        return sum(s.count(data) for s, _ in streams(q))
    return sum(1 for s, end in streams(q) if s == data and (end or not q.startswith("ns")))


def lost_with_cut(q, j, log):
    """Whether job j may have been lost with the faulty connection, named:
    it went out on that connection before the print server reset it, which
    threw away what it held unread, and is named under its number; or BSD
    lpd wrote the queued jobs through one open (netpty began fewer jobs
    than the spooler had), and the cut job 1 was named."""
    p = queues[q]
    begun = len(re.findall(r"^Job \d+ begun$", log, re.M))
    return bool(re.search(convo.NAMED.format(j + 1), log)) or \
        (KIND == "bsd" and p["queued"] and begun < len(p["jobs"]) and bool(re.search(convo.NAMED.format(1), log)))


def settled(q):
    p = queues[q]
    if not queue_empty(q):
        return False
    if q.startswith("dv"):
        log = read_text(f"/tmp/{q}.log") or ""
        return all(copies(q, d) or lost_with_cut(q, j, log) for j, d in enumerate(p["datas"]))
    return all(copies(q, d) for d in p["datas"])


# Jobs one at a time (each once the queue is empty again) on one queue of
# each sender, all queued at once on the other (the queue held meanwhile).
for q, p in queues.items():
    if p["queued"]:
        subprocess.run(["/usr/sbin/lpc", "stop", q], capture_output=True)
        for i in range(len(p["jobs"])):
            lpr(q, i)
        subprocess.run(["/usr/sbin/lpc", "start", q], capture_output=True)
one_at_a_time = [q for q, p in queues.items() if not p["queued"]]
for i in range(3):
    for q in one_at_a_time:
        if i < len(queues[q]["jobs"]):
            wait_until(lambda: queue_empty(q), 50)
            lpr(q, i)

print(f"jobs handed to the spooler at {time.monotonic() - T0:.0f} s", flush=True)
for q, p in queues.items():
    name = (f"{KIND} {q} seed {p['seed']} ({p['sender']}, {'queued' if p['queued'] else 'one at a time'}, "
            f"jobs {p['jobs']}: {'; '.join(p['labels'])})")
    with c.case(name):
        done = wait_until(lambda: settled(q), 50)
        log = read_text(f"/tmp/{q}.log") or ""
        ok = c.check(f"{name}: the queue settled", done,
                     (subprocess.run(["lpq", f"-P{q}"], capture_output=True, text=True).stdout,
                      [len(s) for s, _ in streams(q)], log[-1500:]))
        if p["sender"] != "device":
            for j, data in enumerate(p["datas"]):
                ok &= c.equal(f"{name}: job {j + 1} printed whole once", copies(q, data), 1)
            ok &= c.equal(f"{name}: connections (tries)", servers[q].conns(), len(p["conns"]))
            ok &= c.check(f"{name}: each lost try told", log.count(convo.LOST) == sum(p["faults"]), log[-2000:])
        else:
            for j, data in enumerate(p["datas"]):
                named = bool(re.search(convo.NAMED.format(j + 1), log))
                if j == 0:
                    ok &= c.check(f"{name}: job 1, cut, printed whole later or named",
                                  bool(copies(q, data)) or named, log[-1500:])
                else:
                    ok &= c.check(f"{name}: job {j + 1} printed whole, or named: lost with the connection "
                                  "(or with the cut job in one open of BSD lpd's)",
                                  copies(q, data) >= 1 or lost_with_cut(q, j, log),
                                  ([len(s) for s, _ in streams(q)], log[-1500:]))
        if not ok:
            print(f"  plan of {q}: {p['conns']}", flush=True)
    print(f"{q} judged at {time.monotonic() - T0:.0f} s", flush=True)
for d in daemons.values():
    d.terminate()
for s in servers.values():
    s.stop()
c.report()
