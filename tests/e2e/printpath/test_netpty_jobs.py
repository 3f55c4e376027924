#!/usr/bin/env python3
"""netpty's jobs one after another. Jobs written to the device however soon
after the one before (at once, and at small gaps, by a writer that switches
output processing on as a text queue's filter does, then by one that writes
binary data), and a real LPRng queue's text and binary jobs, reach the
print server byte for byte. (A connection the print server drops:
test_drops.py.)"""
import os
import subprocess
import termios
import time

from pplib import BIN, PrintServer, job_file, port_header, start_spooler, wait_queue, device_ready
from e2e import Checker, read_text, run

NP = f"{BIN}/netpty"
DEVTAIL = b"\xff" * 6 + b"\x00"
HEADER = port_header(1, 0x01, " ", " ", "", "", DEVTAIL)
c = Checker()


def start_daemon(device, log):
    """A daemon tracing into its log, left running in the foreground."""
    return subprocess.Popen([NP, "-x", "-l", log, "-d", device, "-p", "1", "127.0.0.1"],
                            env=dict(os.environ, LANG="C"), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop_daemon(daemon):
    daemon.terminate()
    daemon.wait(timeout=60)


def crlf_jobs(got, jobs):
    """For each job in turn, how many of its line feeds arrived as CR LF
    (None, and the rest not looked at, where it arrived otherwise)."""
    at, out = 0, []
    for job in jobs:
        turned = 0
        for b in job:
            if got[at:at + 1] == bytes([b]):
                at += 1
            elif b == 0x0A and got[at:at + 2] == b"\r\n":
                at, turned = at + 2, turned + 1
            else:
                return out + [None]
        out.append(turned)
    return out


def write_job(device, data, text_modes=False):
    """One job: the device opened, written and closed; a text job first
    switches output processing on, as a text queue's filter does. The
    output-processing switch the writer then finds."""
    fd = os.open(device, os.O_WRONLY | os.O_NOCTTY)
    opost = None
    if text_modes:
        t = termios.tcgetattr(fd)
        t[1] |= termios.OPOST | termios.ONLCR
        termios.tcsetattr(fd, termios.TCSANOW, t)
        opost = bool(termios.tcgetattr(fd)[1] & termios.OPOST)
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]
    os.close(fd)
    return opost


# --- Job after job at once and at small gaps: a text job (output
# processing switched on) and a binary job right after it, many pairs. The
# gaps are the pattern of the writes, not a wait for the daemon.
ps = PrintServer()
daemon = start_daemon("lp1", "/tmp/lp1.log")
if c.check("pairs: device link made", ps.wait_for(lambda: device_ready("/dev/lp1"), timeout=60)):
    want, jobs = HEADER, []
    for gap in (0, 0.0005, 0.005, 0.05):
        pairs = []
        for i in range(25):
            text = b"".join(b"text line %d of pair %d\n" % (n, i) for n in range(40))
            binary = bytes(range(256)) * 3 + os.urandom(256) + b"\n\n\r\n"
            pairs.append((text, binary, write_job("/dev/lp1", text, text_modes=True)))
            write_job("/dev/lp1", binary)
            time.sleep(gap)
        jobs += [j for t, b, _ in pairs for j in (t, b)]
        want += b"".join(t + b for t, b, _ in pairs)
        c.equal(f"gap {gap} s: a writer's output processing takes no effect",
                [o for _, _, o in pairs], [False] * len(pairs))
        ok = ps.wait_for(lambda: len(ps.conn_bytes(1)) >= len(want), timeout=60)
        got = ps.conn_bytes(1)
        if not c.check(f"gap {gap} s: every job of {len(pairs)} pairs byte for byte", ok and got == want,
                       (len(got), len(want))):
            turned = crlf_jobs(got[len(HEADER):], jobs)
            turned = (turned + [None] * len(jobs))[len(jobs) - 2 * len(pairs):len(jobs)]
            print(f"  jobs with line feeds turned into CR LF: {sum(1 for n in turned[0::2] if n)} text jobs, "
                  f"{sum(1 for n in turned[1::2] if n)} binary jobs after them, of {len(pairs)} pairs"
                  f"{' (lost track of the rest)' if None in turned else ''}")
    c.equal("pairs: one data connection", len(ps.events("data-conn")), 1)
stop_daemon(daemon)
ps.stop()

# --- A real LPRng queue: its text jobs run through a filter that switches
# output processing on (stty, on its output: the device), its binary jobs
# ("-l": the filter is told with "-c") pass unchanged; all queued at once,
# so that each job follows the one before as soon as the spooler starts it.
FILTER = "/tmp/textfilter"
with open(FILTER, "w") as f:
    f.write("#!/bin/sh\n"
            "case \" $* \" in *\" -c \"*) ;; *) stty opost onlcr 0<&1 2>>/tmp/textfilter.err ;; esac\n"
            "exec cat\n")
os.chmod(FILTER, 0o755)
start_spooler(f"lp2:lp=/dev/lp2:sd=/var/spool/lpd/lp2:sh:mx#0:if={FILTER}\n")
ps = PrintServer()
daemon = start_daemon("lp2", "/tmp/lp2.log")
if c.check("spooler: device link made", ps.wait_for(lambda: device_ready("/dev/lp2"), timeout=60)):
    jobs = []
    for i in range(3):
        text = b"".join(b"%d: a line of the text job\n" % n for n in range(60))
        binary = bytes(range(256)) * 4   # 1,024 bytes, four line feeds among them
        jobs += [(f"text{i}", text, []), (f"binary{i}", binary, ["-l"])]
    for name, data, opts in jobs:
        run(["lpr", "-Plp2", *opts, job_file(name, data)])
    c.check("spooler: queue printed", wait_queue("lp2", 120))
    want = HEADER + b"".join(d for _, d, _ in jobs)
    ok = ps.wait_for(lambda: len(ps.conn_bytes(1)) >= len(want), timeout=60)
    got = ps.conn_bytes(1)
    c.check("spooler: every job byte for byte", ok and got == want,
            ("line feeds turned into CR LF per job:",
             list(zip([n for n, _, _ in jobs], crlf_jobs(got[len(HEADER):], [d for _, d, _ in jobs]))),
             len(got), len(want)))
    c.check("spooler: the filter's stty was told it took no effect",
            "unable to perform all requested operations" in (read_text("/tmp/textfilter.err") or ""),
            read_text("/tmp/textfilter.err"))
stop_daemon(daemon)
ps.stop()


c.report()
