#!/usr/bin/env python3
"""A signal that comes between a print-path program's last look for one and
the wait it then begins (signal_at_wait.so raises it there, at the first
wait without a time-out) still ends the program: netpty's device daemon
idle, netpty in filter mode and netsend waiting for the job on standard
input, serialsend and parallelsend as their input ends. Each case has a print server of its own; what stays in the wait is
ended after the bound and reported."""
import os
import signal
import subprocess

from pplib import BIN, PrintServer
from e2e import Checker, bound, wait_until

PRELOAD = os.path.join(os.environ["CORVANE_BUILD"], "tests/e2e/printpath/signal_at_wait.so")
c = Checker()

CASES = [
    # name, argv after the program, program, device link the program makes
    ("netpty device daemon, idle", "netpty", ["-x", "-d", "lpsig", "-p", "1"], "/dev/lpsig"),
    ("netpty filter, waiting for the job", "netpty", ["-x", "-p", "1"], None),
    ("netsend, waiting for the job", "netsend", ["-x", "-u", "ann", "-S", "127.0.0.1", "-n", "office"], None),
]

for k, (name, program, args, link) in enumerate(CASES, 1):
    with c.case(name):
        ps = PrintServer("--data-port", str(9500 + k), "--ir-ports", str(9700 + k), "--no-raw")
        env = dict(os.environ, LANG="C", LD_PRELOAD=PRELOAD, SIGNAL_AT_WAIT=str(int(signal.SIGTERM)),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        argv = [f"{BIN}/{program}", *args, "-p", f"l{9500 + k}", "-p", f"i{9700 + k}", "127.0.0.1"]
        p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env)
        try:
            rc = p.wait(timeout=bound(30))
        except subprocess.TimeoutExpired:
            p.kill()
            rc = "still waiting"
        c.check(f"{name}: ended by the signal", rc != "still waiting", p.stderr.read().decode("latin-1"))
        if link:
            c.check(f"{name}: device link removed", wait_until(lambda: not os.path.lexists(link)))
        p.stdin.close()
        ps.stop()

# serialsend and parallelsend with an empty job whose input ended: the
# signal comes as the input ends (a spooler signals the whole process
# group), at the wait for the input, and is not dropped: the interrupt
# messages and the status the spooler retries.
master, slave = os.openpty()
port = os.ttyname(slave)
BACKENDS = [("parallelsend", [f"{BIN}/parallelsend", "-d", port]),
            ("serialsend", [f"{BIN}/serialsend", "-d", port, "-b", "9600", "-c", "8", "-p", "none", "-s", "dtr"])]
for name, argv in BACKENDS:
    with c.case(f"{name}: a signal as the input ends"):
        env = dict(os.environ, LANG="C", LD_PRELOAD=PRELOAD, SIGNAL_AT_WAIT=str(int(signal.SIGTERM)),
                   ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             env=env)
        try:
            rc = p.wait(timeout=bound(30))
        except subprocess.TimeoutExpired:
            p.kill()
            rc = "still waiting"
        err = p.stderr.read().decode("latin-1")
        c.equal(f"{name}: status", rc, 1)
        c.check(f"{name}: the signal's messages", "Received interrupt signal : TERM" in err, err)
os.close(master)
os.close(slave)

c.report()
