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
import sys
import time

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, Checker, run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SPOOL = "/var/spool/corvane"
PRINTCAP = "/etc/printcap"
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


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def blocks(text):
    """The queue names of the printcap blocks; None when a block is broken."""
    names = re.findall(r"^# >>>>>>>>>>>> Start of entry for (\S+) <<<<<<<<<<<<<$", text, re.M)
    ends = re.findall(r"^# >>>>>>>>>>>> End of entry for (\S+) <<<<<<<<<<<<<$", text, re.M)
    return names if names == ends else None


def temporaries():
    return sorted(n for n in os.listdir("/etc") if re.match(r"^\.(printcap|bootptab)\.", n))


def lpc_status(q):
    return run(["/usr/sbin/lpc", "status", q]).out


def enabled(q):
    lines = [line for line in lpc_status(q).splitlines() if line.startswith(f"{q}@")]
    return len(lines) == 1 and re.search(r"\benabled\s+enabled\b", lines[0]) is not None


def known(q):
    out = lpc_status(q)
    return f"{q}@" in out and "does not exist" not in out


def print_job(q, text, jobs_dir="/var/spool/test-jobs"):
    """Prints text through q and waits until the filter has it."""
    r = run(["/usr/bin/lpr", f"-P{q}"], stdin=text.encode(), timeout=20)
    if r.rc != 0:
        return False, r.err
    path = f"{jobs_dir}/{q}"
    for _ in range(600):
        if os.path.exists(path) and text in read(path):
            return True, ""
        time.sleep(0.1)
    return False, lpc_status(q)


def syscalls(command):
    """The system calls of one run of the command (its own process only)."""
    trace = "/tmp/recovery.trace"
    subprocess.run(["strace", "-y", "-o", trace, *argv(command)], capture_output=True)
    calls = [line for line in read(trace).splitlines() if not line.startswith(("---", "+++"))]
    os.unlink(trace)
    return calls


def rename_to(calls, target):
    """The index of the call that renames a file to target (by its path, or
    relative to a descriptor of its folder, which strace -y shows)."""
    folder, name = os.path.split(target)
    for i, line in enumerate(calls):
        if line.startswith(("rename(", "renameat")) and (
                f'"{target}"' in line or re.search(rf'<{re.escape(folder)}>, "{re.escape(name)}"[,)]',
                                                   line)):
            return i
    return None


def run_killed_at_syscall(command, calls, i):
    """Runs the command under strace, SIGKILLed on entering the call that
    was its i-th (0-based) in the traced run calls: strace counts the
    invocations of each system call on its own."""
    name = calls[i].split("(", 1)[0]
    nth = sum(1 for line in calls[:i + 1] if line.split("(", 1)[0] == name)
    subprocess.run(["strace", "-o", "/dev/null", "-e", f"inject={name}:signal=SIGKILL:when={nth}",
                    *argv(command)], capture_output=True, timeout=60)
    return f"{name} #{nth}"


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
        text = read(PRINTCAP)
        c.equal(f"{label}: printcap blocks", blocks(text), ["q1"] if self.queue else [])
        c.check(f"{label}: host entries kept", text.startswith(before), text[:300])
        c.equal(f"{label}: no temporary file in /etc", temporaries(), [])
        c.equal(f"{label}: queue directories", sorted(os.listdir(f"{SPOOL}/vir_queues")),
                ["q1"] if self.queue else [])
        c.equal(f"{label}: device file", os.path.exists(f"{SPOOL}/vir_devices/lp1"), self.device)
        if self.queue:
            c.check(f"{label}: queue enabled", enabled("q1"), lpc_status("q1"))
        else:
            c.check(f"{label}: spooler forgot q1", not known("q1"), lpc_status("q1"))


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
            calls = syscalls(command)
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
            how = run_killed_at_syscall(command, calls, rnd.randint(lo, hi))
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
    calls = syscalls(mkque("q2"))
    at = rename_to(calls, PRINTCAP)
    c.check("mkvntque renames the printcap", at is not None)
    c.result("undo the traced mkvntque", cmd(rmque("q2")), rc=0)
    for follow in (rmque("q2"), mkque("q2")):
        run_killed_at_syscall(mkque("q2"), calls, at or 0)
        c.check("killed mkvntque left its definition", os.path.exists(queue_file))
        c.equal("killed mkvntque left no block", blocks(read(PRINTCAP)), [])
        c.check("killed mkvntque left its temporary file", temporaries() != [])
        c.result(f"{follow[0]} after the killed mkvntque", cmd(follow), rc=0)
        c.equal(f"{follow[0]} cleared the temporary file", temporaries(), [])
    c.equal("queue made again", blocks(read(PRINTCAP)), ["q2"])
    c.check("queue made again is enabled", enabled("q2"), lpc_status("q2"))
    ok, why = print_job("q2", "job after the recovery\n")
    c.check("queue made after a killed mkvntque prints", ok, why)

    # rmvntque killed on the call after its printcap rename: the block is
    # gone, the queue is down, its directory and definition are there, and
    # LPRng still answers from the old printcap.
    calls = syscalls(rmque("q2"))
    at = rename_to(calls, PRINTCAP)
    c.check("rmvntque renames the printcap", at is not None)
    c.result("redo the traced rmvntque", cmd(mkque("q2")), rc=0)
    for follows in ([mkque("q2")], [RMDEV, rmque("q2")]):
        how = run_killed_at_syscall(rmque("q2"), calls, (at or 0) + 1)
        c.equal(f"rmvntque killed at {how} removed the block", blocks(read(PRINTCAP)), [])
        c.check(f"rmvntque killed at {how} left the definition", os.path.exists(queue_file))
        for follow in follows:
            c.result(f"{' '.join(follow)} after the killed rmvntque", cmd(follow), rc=0)
        if follows[0] == mkque("q2"):
            c.check("queue made again after a killed rmvntque is enabled", enabled("q2"),
                    lpc_status("q2"))
    c.check("the orphan did not keep the device", not os.path.exists(f"{SPOOL}/vir_devices/lp1"))
    c.equal("queue directories after the rename kills", os.listdir(f"{SPOOL}/vir_queues"), [])
    c.equal("printcap after the rename kills", read(PRINTCAP), before)
    c.check("spooler forgot q2", not known("q2"), lpc_status("q2"))


def block_without_directory(before):
    """The reverse of an orphan: a block whose queue directory is gone."""
    c.result("device for the lone block", cmd(MKDEV), rc=0)
    c.result("queue for the lone block", cmd(mkque("q3")), rc=0)
    subprocess.run(["rm", "-rf", f"{SPOOL}/vir_queues/q3"], check=True)
    r = cmd(mkque("q3"))
    c.result("mkvntque refuses the lone block", r, rc=255)
    c.equal("printcap still holds the lone block", blocks(read(PRINTCAP)), ["q3"])
    c.result("rmvntque removes the lone block", cmd(rmque("q3")), rc=0)
    c.equal("printcap after the lone block", read(PRINTCAP), before)
    c.check("spooler forgot q3", not known("q3"), lpc_status("q3"))
    c.result("device of the lone block goes", cmd(RMDEV), rc=0)


# ---- /etc full or read-only -------------------------------------------------------------

MKBOOTP = ["mkbootp", "-c", "-a", "08005a0c1234", "-g", "10.1.2.1", "-m", "255.255.255.0", "-h",
           "printer1", "-t", "ethernet"]


def refusals(label, reason):
    """rmvntque and mkbootp on the /etc that cannot take a write: each names
    the reason and changes nothing; the queue stays up and prints."""
    printcap, bootptab = read(PRINTCAP), read("/etc/bootptab")
    r = cmd(rmque("q4"))
    c.result(f"{label}: rmvntque fails", r, rc=255)
    c.check(f"{label}: rmvntque names the reason",
            f"ERROR: Cannot write to /etc/printcap. {reason}\n" in r.err, r.err)
    c.check(f"{label}: rmvntque sums up", "Queue q4 was not removed successfully." in r.err, r.err)
    c.equal(f"{label}: printcap unchanged", read(PRINTCAP), printcap)
    c.check(f"{label}: queue still enabled", enabled("q4"), lpc_status("q4"))
    ok, why = print_job("q4", f"job with /etc {label}\n")
    c.check(f"{label}: queue still prints", ok, why)
    r = cmd(MKBOOTP)
    c.result(f"{label}: mkbootp fails", r, rc=255)
    c.equal(f"{label}: mkbootp names the reason", r.err,
            f"ERROR: Cannot write to /etc/bootptab. {reason}\n")
    c.equal(f"{label}: bootptab unchanged", read("/etc/bootptab"), bootptab)
    c.equal(f"{label}: no temporary file in /etc", temporaries(), [])


def unwritable_etc(before):
    c.result("device for the full /etc", cmd(MKDEV), rc=0)
    c.result("queue for the full /etc", cmd(mkque("q4")), rc=0)
    with open("/etc/hosts", "a") as f:
        f.write("10.1.2.3 printer1\n")
    with open("/etc/bootptab", "w") as f:
        f.write("# bootptab of the test host\n")
    printcap, bootptab = read(PRINTCAP), read("/etc/bootptab")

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

    c.equal("printcap kept", read(PRINTCAP), printcap)
    c.equal("bootptab kept", read("/etc/bootptab"), bootptab)
    c.result("rmvntque once /etc takes writes", cmd(rmque("q4")), rc=0)
    c.result("rmvntdev once /etc takes writes", cmd(RMDEV), rc=0)
    c.result("mkbootp once /etc takes writes", cmd(MKBOOTP), rc=0)
    c.equal("printcap after the full /etc", read(PRINTCAP), before)


def main():
    if not c.check("strace is installed (the kills use it)", shutil.which("strace") is not None):
        c.report()
    r = subprocess.run([os.path.join(HERE, "..", "..", "lib", "spooler.sh"), "start", "lprng"],
                       capture_output=True, text=True)
    if not c.equal("spooler started", r.returncode, 0):
        print(r.stdout, r.stderr)
        c.report()
    before = read(PRINTCAP)
    random_kills(before)
    c.equal("printcap after the random kills", read(PRINTCAP), before)
    deterministic_kills(before)
    block_without_directory(before)
    unwritable_etc(before)
    c.equal("printcap at the end", read(PRINTCAP), before)
    c.equal("no temporary file in /etc at the end", temporaries(), [])
    c.equal("no queue directory at the end", os.listdir(f"{SPOOL}/vir_queues"), [])
    c.equal("no device file at the end", os.listdir(f"{SPOOL}/vir_devices"), [])
    c.report()


main()
