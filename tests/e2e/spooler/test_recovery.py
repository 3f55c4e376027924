#!/usr/bin/env python3
"""Devices and queues survive a kill or a full /etc, against a real LPRng:
SIGKILLs at random moments and random system calls of mkvntdev, mkvntque,
rmvntque and rmvntdev, each followed by the same command or, where that
refuses, the opposite one; the two kills at the printcap rename (mkvntque
just before it, rmvntque just after it); a queue block without its
directory; and /etc full or read-only, where rmvntque and mkbootp name the
reason and change nothing, the queue still printing. At the end everything
is removed and /etc/printcap is byte for byte as it started, with no
temporary file left in /etc.

CORVANE_KILLS sets the number of random kills (default 18), CORVANE_SEED
the random seed (printed when a check fails)."""
import os
import random
import re
import shutil
import signal
import subprocess
import time

from spooler_common import (PRINTCAP, SPOOL, blocks, call_at, killed_at, killed_at_call, known,
                            lpc, prints, read_bytes, renamed_to, start_spooler, switches, trace)
from e2e import BIN, Checker, run  # noqa: E402 (put on the path by spooler_common)

KILLS = int(os.environ.get("CORVANE_KILLS", "18"))
SEED = int(os.environ.get("CORVANE_SEED", str(int(time.time()))))
c = Checker()

MKDEV = ["mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0"]
RMDEV = ["rmvntdev", "-d", "lp1"]


def mkque(q):
    return ["mkvntque", "-c", "-q", q, "-d", "lp1", "-p", "hlaser.b", "-s", "passthru"]


def rmque(q):
    return ["rmvntque", "-q", q]


def argv(cmd):
    return [f"{BIN}/{cmd[0]}", *cmd[1:]]


def cmd(command, **kw):
    return run(argv(command), **kw)


def temporaries():
    return sorted(n for n in os.listdir("/etc") if re.match(r"^\.(printcap|bootptab)\.", n))


def run_killed_after(command, seconds):
    p = subprocess.Popen(argv(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    p.send_signal(signal.SIGKILL)
    p.wait()


# ---- random kills ---------------------------------------------------------------

class Store:
    """What exists of lp1 and q1, and the commands that go from one state to
    another."""

    def __init__(self):
        self.device = False
        self.queue = False

    def choices(self):
        if not self.device:
            return [MKDEV]
        if not self.queue:
            return [mkque("q1"), RMDEV]
        return [rmque("q1")]

    def opposite(self, command):
        return {"mkvntdev": RMDEV, "rmvntdev": MKDEV, "mkvntque": rmque("q1"),
                "rmvntque": mkque("q1")}[command[0]]

    def apply(self, command):
        name = command[0]
        if name in ("mkvntdev", "rmvntdev"):
            self.device = name == "mkvntdev"
        else:
            self.queue = name == "mkvntque"

    def check(self, label, before):
        text = read_bytes(PRINTCAP)
        c.equal(f"{label}: printcap blocks", blocks(text), ["q1"] if self.queue else [])
        c.check(f"{label}: host entries kept", text.startswith(before), text[:300])
        c.equal(f"{label}: no temporary file in /etc", temporaries(), [])
        c.equal(f"{label}: queue directories", sorted(os.listdir(f"{SPOOL}/vir_queues")),
                ["q1"] if self.queue else [])
        c.equal(f"{label}: device file", os.path.exists(f"{SPOOL}/vir_devices/lp1"), self.device)
        if self.queue:
            c.check(f"{label}: queue enabled", switches("q1") == (True, True), lpc("status", "q1"))
        else:
            c.check(f"{label}: spooler forgot q1", not known("q1"), lpc("status", "q1"))


def random_kills(before):
    rnd = random.Random(SEED)
    store = Store()
    # Where each command works on the store: from taking the store lock to
    # its last call on the store, the printcap or a spooler command. Taken
    # from the second of two rounds that make and remove lp1 and q1, when
    # the spool directories exist as they do during the kills.
    spans, durations = {}, {}
    cycle = (MKDEV, mkque("q1"), rmque("q1"), RMDEV)
    for _ in range(2):
        for command in cycle:
            calls = trace(argv(command))
            touches = [i for i, line in enumerate(calls)
                       if SPOOL in line or PRINTCAP in line or line.startswith("wait4(")]
            lock = [i for i, line in enumerate(calls) if f'"{SPOOL}", O_RDONLY' in line]
            first = lock[0] if lock else touches[0]
            spans[command[0]] = (calls, first, touches[-1] + 1)
    for command in cycle:
        t = time.monotonic()
        c.result(f"timing run of {command[0]}", cmd(command), rc=0)
        durations[command[0]] = time.monotonic() - t
    for k in range(KILLS):
        command = rnd.choice(store.choices())
        if k % 3 != 2:
            calls, lo, hi = spans[command[0]]
            how = killed_at(argv(command), calls, rnd.randint(lo, hi))[1]
        else:
            t = rnd.uniform(0.0, durations[command[0]] * 1.2)
            run_killed_after(command, t)
            how = f"{t * 1000:.0f} ms"
        label = f"kill {k} ({' '.join(command)} at {how}, seed {SEED})"
        again = cmd(command)
        if again.rc == 0:
            store.apply(command)
        else:
            other = store.opposite(command)
            r = cmd(other)
            if not c.result(f"{label}: {command[0]} or then {other[0]} succeeds", r, rc=0):
                print(again, r)
            store.apply(other)
        store.check(label, before)
    # Everything goes.
    if store.queue:
        c.result("random kills: last rmvntque", cmd(rmque("q1")), rc=0)
    if store.device:
        c.result("random kills: last rmvntdev", cmd(RMDEV), rc=0)


# ---- the two kills at the printcap rename ------------------------------------------------

def deterministic_kills(before):
    c.result("device for the rename kills", cmd(MKDEV), rc=0)
    queue_file = f"{SPOOL}/vir_queues/q2/.q2"

    # mkvntque killed as it renames the new printcap into place: the queue
    # directory and its definition are there, the block and the reread not.
    calls = trace(argv(mkque("q2")))
    c.check("mkvntque renames the printcap", call_at(calls, renamed_to(PRINTCAP)) is not None)
    c.result("undo the traced mkvntque", cmd(rmque("q2")), rc=0)
    for follow in (rmque("q2"), mkque("q2")):
        killed_at_call(argv(mkque("q2")), calls, renamed_to(PRINTCAP))
        c.check("killed mkvntque left its definition", os.path.exists(queue_file))
        c.equal("killed mkvntque left no block", blocks(read_bytes(PRINTCAP)), [])
        c.check("killed mkvntque left its temporary file", temporaries() != [])
        c.result(f"{follow[0]} after the killed mkvntque", cmd(follow), rc=0)
        c.equal(f"{follow[0]} cleared the temporary file", temporaries(), [])
    c.equal("queue made again", blocks(read_bytes(PRINTCAP)), ["q2"])
    c.check("queue made again is enabled", switches("q2") == (True, True), lpc("status", "q2"))
    c.check("queue made after a killed mkvntque prints",
            prints("q2", "job after the recovery\n"), lpc("status", "q2"))

    # rmvntque killed on the call after its printcap rename: the block is
    # gone, the queue is down, its directory and definition are there, and
    # LPRng still answers from the old printcap.
    calls = trace(argv(rmque("q2")))
    c.check("rmvntque renames the printcap", call_at(calls, renamed_to(PRINTCAP)) is not None)
    c.result("redo the traced rmvntque", cmd(mkque("q2")), rc=0)
    for follows in ([mkque("q2")], [RMDEV, rmque("q2")]):
        how = killed_at_call(argv(rmque("q2")), calls, renamed_to(PRINTCAP), after=True)[1]
        c.equal(f"rmvntque killed {how} removed the block", blocks(read_bytes(PRINTCAP)), [])
        c.check(f"rmvntque killed {how} left the definition", os.path.exists(queue_file))
        for follow in follows:
            c.result(f"{' '.join(follow)} after the killed rmvntque", cmd(follow), rc=0)
        if follows[0] == mkque("q2"):
            c.check("queue made again after a killed rmvntque is enabled",
                    switches("q2") == (True, True), lpc("status", "q2"))
    c.check("the orphan did not keep the device", not os.path.exists(f"{SPOOL}/vir_devices/lp1"))
    c.equal("queue directories after the rename kills", os.listdir(f"{SPOOL}/vir_queues"), [])
    c.equal("printcap after the rename kills", read_bytes(PRINTCAP), before)
    c.check("spooler forgot q2", not known("q2"), lpc("status", "q2"))


def block_without_directory(before):
    """The reverse of an orphan: a block whose queue directory is gone."""
    c.result("device for the lone block", cmd(MKDEV), rc=0)
    c.result("queue for the lone block", cmd(mkque("q3")), rc=0)
    subprocess.run(["rm", "-rf", f"{SPOOL}/vir_queues/q3"], check=True)
    r = cmd(mkque("q3"))
    c.result("mkvntque refuses the lone block", r, rc=255)
    c.equal("printcap still holds the lone block", blocks(read_bytes(PRINTCAP)), ["q3"])
    c.result("rmvntque removes the lone block", cmd(rmque("q3")), rc=0)
    c.equal("printcap after the lone block", read_bytes(PRINTCAP), before)
    c.check("spooler forgot q3", not known("q3"), lpc("status", "q3"))
    c.result("device of the lone block goes", cmd(RMDEV), rc=0)


# ---- /etc full or read-only -------------------------------------------------------------

MKBOOTP = ["mkbootp", "-c", "-a", "08005a0c1234", "-g", "10.1.2.1", "-m", "255.255.255.0", "-h",
           "printer1", "-t", "ethernet"]


def refusals(label, reason):
    """rmvntque and mkbootp on the /etc that cannot take a write: each names
    the reason and changes nothing; the queue stays up and prints."""
    printcap, bootptab = read_bytes(PRINTCAP), read_bytes("/etc/bootptab")
    r = cmd(rmque("q4"))
    c.result(f"{label}: rmvntque fails", r, rc=255)
    c.check(f"{label}: rmvntque names the reason",
            f"ERROR: Cannot write to /etc/printcap. {reason}\n" in r.err, r.err)
    c.check(f"{label}: rmvntque sums up", "Queue q4 was not removed successfully." in r.err, r.err)
    c.equal(f"{label}: printcap unchanged", read_bytes(PRINTCAP), printcap)
    c.check(f"{label}: queue still enabled", switches("q4") == (True, True), lpc("status", "q4"))
    c.check(f"{label}: queue still prints", prints("q4", f"job with /etc {label}\n"),
            lpc("status", "q4"))
    r = cmd(MKBOOTP)
    c.result(f"{label}: mkbootp fails", r, rc=255)
    c.equal(f"{label}: mkbootp names the reason", r.err,
            f"ERROR: Cannot write to /etc/bootptab. {reason}\n")
    c.equal(f"{label}: bootptab unchanged", read_bytes("/etc/bootptab"), bootptab)
    c.equal(f"{label}: no temporary file in /etc", temporaries(), [])


def unwritable_etc(before):
    c.result("device for the full /etc", cmd(MKDEV), rc=0)
    c.result("queue for the full /etc", cmd(mkque("q4")), rc=0)
    with open("/etc/hosts", "a") as f:
        f.write("10.1.2.3 printer1\n")
    with open("/etc/bootptab", "w") as f:
        f.write("# bootptab of the test host\n")
    printcap, bootptab = read_bytes(PRINTCAP), read_bytes("/etc/bootptab")

    # /etc on a small file system of its own holding a copy of itself,
    # filled to the last block.
    size = int(run(["du", "-sk", "/etc"]).out.split()[0]) + 4096
    os.makedirs("/run/small-etc", exist_ok=True)
    mounts = [["mount", "-t", "tmpfs", "-o", f"size={size}k", "small-etc", "/run/small-etc"],
              ["cp", "-a", "/etc/.", "/run/small-etc/"],
              ["mount", "--bind", "/run/small-etc", "/etc"]]
    for m in mounts:
        r = run(m)
        if not c.result(" ".join(m[:2]), r, rc=0):
            print(r)
            return
    run(["dd", "if=/dev/zero", "of=/etc/filler", "bs=64k"])
    refusals("full", "No space left on device")
    os.unlink("/etc/filler")
    c.result("remount /etc read-only", run(["mount", "-o", "remount,bind,ro", "/etc"]), rc=0)
    refusals("read-only", "Read-only file system")
    c.result("umount the small /etc", run(["umount", "/etc"]), rc=0)
    c.result("umount the small file system", run(["umount", "/run/small-etc"]), rc=0)

    c.equal("printcap kept", read_bytes(PRINTCAP), printcap)
    c.equal("bootptab kept", read_bytes("/etc/bootptab"), bootptab)
    c.result("rmvntque once /etc takes writes", cmd(rmque("q4")), rc=0)
    c.result("rmvntdev once /etc takes writes", cmd(RMDEV), rc=0)
    c.result("mkbootp once /etc takes writes", cmd(MKBOOTP), rc=0)
    c.equal("printcap after the full /etc", read_bytes(PRINTCAP), before)


def main():
    if not c.check("strace is installed (the kills use it)", shutil.which("strace") is not None):
        c.report()
    start_spooler(c, "lprng")
    before = read_bytes(PRINTCAP)
    random_kills(before)
    c.equal("printcap after the random kills", read_bytes(PRINTCAP), before)
    deterministic_kills(before)
    block_without_directory(before)
    unwritable_etc(before)
    c.equal("printcap at the end", read_bytes(PRINTCAP), before)
    c.equal("no temporary file in /etc at the end", temporaries(), [])
    c.equal("no queue directory at the end", os.listdir(f"{SPOOL}/vir_queues"), [])
    c.equal("no device file at the end", os.listdir(f"{SPOOL}/vir_devices"), [])
    c.report()


main()
