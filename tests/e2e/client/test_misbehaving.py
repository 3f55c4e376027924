#!/usr/bin/env python3
"""The installed main program (mkbootp, which connects when "-S" is given)
against a server stand-in that misbehaves: every reply sent several times
under different server identifiers, replies that stop after their first
fragment, and a DONE before the last fragment. Each run must end with the
right status and messages and no sanitizer report. Time-outs run 30 times
faster through QV_CLIENT_TIME_SCALE (180 s of protocol time in 6 s); the
other modes run at the default speed."""
import os
import time

from clientlib import Checker, Standin, lines_with, run

BIN = "/usr/corvane/bin"
ETC = "/usr/corvane/etc"
TABLE = "/etc/bootptab"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
FAST = dict(ENV, QV_CLIENT_TIME_SCALE="30")
CONNECTING = "mkbootp: Connecting to Corvane server localhost ..."
CONNECTED = CONNECTING + "Connected.\n"
FAILED = CONNECTING + "Failed.\n\nUnable to connect to Corvane server on host localhost.\n\n"
ACK, FIN, DONE = 0x01, 0x02, 0x40

os.makedirs(f"{ETC}/pixmap", exist_ok=True)
for name, text in (("printers.def", '{ "1" "1 generic ok warn err" }\n'),
                   ("status.def", "{ }\n"), ("bootptab", "# template\n")):
    path = f"{ETC}/pixmap/{name}" if name.endswith(".def") else f"{ETC}/{name}"
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write(text)
hosts = 0


def mkbootp(env):
    """Adds a BOOTP entry for a new host name with the server named; returns
    the result, the seconds it took and the host name."""
    global hosts
    hosts += 1
    host = f"printer{hosts}"
    with open("/etc/hosts", "a") as f:
        f.write(f"10.9.8.{hosts} {host}\n")
    start = time.monotonic()
    r = run([f"{BIN}/mkbootp", "-S", "127.0.0.1", "-c", "-a", "0800200000%02X" % hosts,
             "-g", "10.0.0.1", "-m", "255.255.255.0", "-h", host, "-t", "ethernet"],
            env=env, timeout=120)
    return r, time.monotonic() - start, host


def requests(log):
    """(command, sub) of every request datagram the stand-in took."""
    return [(d["command"], d["sub"]) for d in log
            if "flags" in d and not d["flags"] & (ACK | FIN | DONE) and d["srv"] == 0]


def entry_added(host):
    return os.path.exists(TABLE) and f"\n{host}:ht=ethernet:" in open(TABLE).read()


c = Checker()

# Every request answered three times (the tag definitions in fragments of
# 64 bytes): one delivery each, nothing reported, the version text intact.
with Standin("--replies", "3", "--fragment", "64") as s:
    r, _, host = mkbootp(ENV)
    c.result("three replies each", r, rc=0, err=CONNECTED)
    c.check("three replies: entry added", entry_added(host), open(TABLE).read())
    log = s.datagrams()
    c.equal("three replies: requests", sorted(set(requests(log))), [(6, 1), (6, 2), (6, 6)])
    for pair, name in (((6, 1), "registration"), ((6, 7), "tag definitions"),
                       ((6, 2), "unregistration")):
        acked = {d["srv"] for d in log if d.get("flags", 0) & ACK and (d["command"], d["sub"]) == pair}
        fins = {d["srv"] for d in log if d.get("flags") == FIN and (d["command"], d["sub"]) == pair}
        # The program ends once its unregistration is answered: copies that
        # arrive after that find nobody to acknowledge them.
        if pair == (6, 2):
            c.check(f"three replies: {name} replies acknowledged", 1 <= len(acked) <= 3, acked)
        else:
            c.equal(f"three replies: {name} replies acknowledged", len(acked), 3)
        c.equal(f"three replies: {name} taken once", len(fins), 1)

# A DONE right after the first fragment of the tag definitions, the rest
# half a second later: the DONE is ignored and the whole table loads.
with Standin("--early-done", "--misbehave-for", "6/6", "--fragment", "64") as s:
    r, _, host = mkbootp(ENV)
    c.result("early DONE", r, rc=0, err=CONNECTED)
    c.check("early DONE: entry added", entry_added(host))
    fins = [d for d in s.datagrams() if d.get("flags") == FIN and d["command"] == 6 and d["sub"] == 7]
    c.equal("early DONE: one FIN once the rest came", len(fins), 1)

# Replies that stop after their first fragment, and an early DONE with no
# rest: the connect step fails after the protocol time-out with message 348
# and status -2, without unregistering; at exit, the unregistration is
# given up after the time-out and the command's own status stays.
for knobs, name, rc, err, unregisters in (
        (["--partial", "--misbehave-for", "6/1"], "partial registration", 254, FAILED, False),
        (["--partial", "--misbehave-for", "6/6"], "partial tag definitions", 254, FAILED, False),
        (["--partial", "--early-done", "--misbehave-for", "6/6"], "early DONE, no rest", 254,
         FAILED, False),
        (["--partial", "--misbehave-for", "6/2"], "partial unregistration", 0, CONNECTED, True)):
    with Standin("--fragment", "64", *knobs) as s:
        r, seconds, host = mkbootp(FAST)
        c.result(name, r, rc=rc, err=err)
        c.check(f"{name}: after the time-out", 5.0 <= seconds < 30, seconds)
        c.equal(f"{name}: entry", entry_added(host), rc == 0)
        c.equal(f"{name}: unregistration sent", (6, 2) in requests(s.datagrams()), unregisters)

c.report()
