#!/usr/bin/env python3
"""lanscout against hosts that never answer, with the default SNMP time-out
and retries and with fast settings, in discovery and machine mode: each
request goes out once plus once per retry, the run ends with status 0 after
the time-outs, and the database file is there and empty. A run killed on its
way ends by its signal, leaves the old database as it was and no other
file."""
import os
import resource
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/lib"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import BIN, Checker  # noqa: E402
from udprelay import Route, UdpRelay  # noqa: E402

LANSCOUT = f"{BIN}/lanscout"
WORK = "/tmp/silent"
os.makedirs(WORK, exist_ok=True)
c = Checker()

# (name, options, time-out seconds, retries): the default is 3 s and 4 retries.
SETTINGS = [
    ("default", [], 3, 4),
    ("-t 1", ["-t", "1"], 1, 4),
    ("-t 1,1", ["-t", "1,1"], 1, 1),
    ("-t 2,3", ["-t", "2,3"], 2, 3),
    ("-t 1,0", ["-t", "1,0"], 1, 0),
]
MODES = [("discovery", []), ("machine mode", ["-x"])]

# Every run probes a host of its own that takes requests and never answers
# (no ICMP either) and an address where nothing listens.
runs = []
routes = {}
for i, (sname, opts, secs, retries) in enumerate(SETTINGS):
    for j, (mname, mode) in enumerate(MODES):
        n = 1 + 2 * i + j
        quiet, nobody = f"127.0.70.{n}", f"127.0.71.{n}"
        routes[quiet] = Route(drop="all")
        runs.append({"name": f"{sname}, {mname}", "args": mode + opts + ["-h", quiet, "-h", nobody],
                     "quiet": quiet, "life": secs * (retries + 1), "tries": retries + 1,
                     "dir": f"{WORK}/run{n}"})
# (signal) of the killed runs, each probing a quiet host of its own.
KILLS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT]
for k in range(len(KILLS)):
    routes[f"127.0.72.{k + 1}"] = Route(drop="all")
relay = UdpRelay(routes).start()



def launch(r):
    """Runs one case and times it."""
    os.makedirs(r["dir"], exist_ok=True)
    r["db"] = f"{r['dir']}/db"
    start = time.monotonic()
    p = subprocess.run([LANSCOUT, "-I", *r["args"], r["db"]], capture_output=True,
                       env=dict(os.environ, LANG="C"), timeout=120)
    r["wall"] = time.monotonic() - start
    r["result"] = (p.returncode, p.stdout, p.stderr)


# All runs at once: the slowest (the default settings) sets the test's time.
with ThreadPoolExecutor(len(runs)) as pool:
    list(pool.map(launch, runs))
for r in runs:
    name = r["name"]
    rc, out, err = r["result"]
    c.equal(f"{name}: status", rc, 0)
    c.equal(f"{name}: output", (out, err), (b"", b""))
    c.equal(f"{name}: empty database file",
            open(r["db"]).read() if os.path.exists(r["db"]) else None, "")
    c.equal(f"{name}: no other file left", os.listdir(r["dir"]), ["db"])
    c.equal(f"{name}: requests sent", relay.requests(r["quiet"]), r["tries"])
    # Not before the last time-out; the margin after it is for slow
    # (sanitizer) builds on a busy machine, where ten of them start and end
    # at once: a run that does not end after its time-outs still hits it.
    c.check(f"{name}: ends after the time-outs",
            r["life"] - 0.2 <= r["wall"] <= r["life"] + 30, f"{r['wall']:.2f} s for {r['life']} s")

for k, sig in enumerate(KILLS):
    name = f"killed by {sig.name}"
    run_dir = f"{WORK}/kill{k}"
    os.makedirs(run_dir, exist_ok=True)
    db = f"{run_dir}/db"
    with open(db, "w") as f:
        f.write("10.1.1.1         1 public     public     old\n")
    # (No core file for SIGQUIT.)
    p = subprocess.Popen([LANSCOUT, "-I", "-h", f"127.0.72.{k + 1}", db],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
    deadline = time.monotonic() + 60
    while len(os.listdir(run_dir)) < 2 and time.monotonic() < deadline:
        time.sleep(0.05)
    c.equal(f"{name}: new file beside the old one while running", len(os.listdir(run_dir)), 2)
    # Killed in the probe's wait: its request reached the quiet host.
    deadline = time.monotonic() + 60
    while relay.requests(f"127.0.72.{k + 1}") == 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    c.check(f"{name}: probing", relay.requests(f"127.0.72.{k + 1}") > 0)
    p.send_signal(sig)
    c.equal(f"{name}: ends by the signal", p.wait(timeout=60), -sig)
    c.equal(f"{name}: no other file left", os.listdir(run_dir), ["db"])
    c.equal(f"{name}: old database kept", open(db).read(),
            "10.1.1.1         1 public     public     old\n")

relay.stop()
c.report()
