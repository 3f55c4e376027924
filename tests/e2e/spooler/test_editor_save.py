#!/usr/bin/env python3
"""An administrator's save of /etc/printcap while a queue command rewrites
it, against a real spooler (argument: lprng or bsd):

- a save that lands after chvntque's last look at the printcap and before
  it puts its new printcap in place (the command held there, on entering
  that call, until the save is done): by an editor's new file renamed into
  place, or by a write into the file itself. The command ends 0, the
  administrator's line stays, the queue's block names the new device, the
  spooler has the queue, and no temporary file is left;
- a save after the change was reported that puts the old block back: the
  next command that reads the queue (lsvntque, chvntque) says that the
  block no longer follows the queue's definition, naming the file, until a
  change makes the block anew; a user who cannot read the records of
  commands cut short is told once that the queue was left half changed."""
import os
import platform
import re
import shutil
import signal
import subprocess

from spooler_common import (ENV, KIND, PRINTCAP, RENAME, block_of, blocks, change_queue, cmd,
                            known, make_queue, read_bytes, renamed_to, start_spooler, switches,
                            trace)
from e2e import Checker, Result, run, wait_until  # noqa: E402 (on the path now)

c = Checker()
Q = "eq"
# The number of renameat2 on the machines the tests run on.
RENAMEAT2 = {"x86_64": 316, "aarch64": 276}.get(platform.machine())
RENAME_EXCHANGE = 2
DRIFTED = f"Queue {Q}: its block in /etc/printcap no longer says what the queue's definition does"


def save_by_rename(line):
    """An editor's save: the new text to a file of its own, renamed over
    the printcap."""
    with open("/etc/printcap.edited", "w", newline="") as f:
        f.write(read_bytes(PRINTCAP) + line)
    os.chmod("/etc/printcap.edited", 0o644)
    os.rename("/etc/printcap.edited", PRINTCAP)


def save_in_place(line):
    """An editor that writes into the file itself."""
    with open(PRINTCAP, "a", newline="") as f:
        f.write(line)


def nth_of_its_name(calls, at):
    """Which call of its name (from 1) the at-th traced call is."""
    name = calls[at].split("(", 1)[0]
    return name, sum(1 for line in calls[:at + 1] if line.split("(", 1)[0] == name)


def entering_exchange(pid):
    """True while pid is held on entering its exchange of a file with
    /etc/printcap (its registers as /proc shows them: the call, the folder
    descriptor, the name and the flags)."""
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
        if int(fields[0]) != RENAMEAT2 or int(fields[5], 16) != RENAME_EXCHANGE:
            return False
        if os.readlink(f"/proc/{pid}/fd/{int(fields[3], 16)}") != "/etc":
            return False
        with open(f"/proc/{pid}/mem", "rb") as mem:
            mem.seek(int(fields[4], 16))
            return mem.read(64).split(b"\0", 1)[0] == b"printcap"
    except (OSError, ValueError, IndexError):
        return False


def state_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def tracer_of(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("TracerPid:"))


def held_at(argv, name, nth, save):
    """Runs argv held on entering its nth call of name (strace attached
    before it starts, delaying that call), makes the save once it is held
    there, then lets it go on (strace detached). Its Result, and what held
    it or why not."""
    env = {k: v for k, v in {**os.environ, **ENV}.items() if v is not None}
    # Stopped before it runs, so that strace sees every call.
    child = subprocess.Popen(["sh", "-c", 'kill -STOP $$; exec "$@"', "sh", *argv], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    tracer = None
    how = "not held at its exchange"
    try:
        if not wait_until(lambda: state_of(child.pid) == "T", 30):
            how = "did not stop before it ran"
        else:
            tracer = subprocess.Popen(["strace", "-o", "/dev/null", "-p", str(child.pid), "-e",
                                       f"trace={name}", "-e",
                                       f"inject={name}:delay_enter=300000000:when={nth}"],
                                      stderr=subprocess.DEVNULL)
            if not wait_until(lambda: tracer_of(child.pid) == tracer.pid, 30):
                how = "strace did not attach"
            os.kill(child.pid, signal.SIGCONT)
            if wait_until(lambda: entering_exchange(child.pid) or child.poll() is not None,
                          120) and child.poll() is None:
                save()
                how = f"held on {name} #{nth}"
    finally:
        if tracer is not None:
            tracer.terminate()
            tracer.wait()
        if not how.startswith("held"):
            os.kill(child.pid, signal.SIGCONT)
    out, err = child.communicate(timeout=120)
    rc = child.returncode if child.returncode >= 0 else 128 - child.returncode
    return Result(rc, out.decode("latin-1"), err.decode("latin-1")), how


def temporaries():
    return sorted(n for n in os.listdir("/etc") if n.startswith((".printcap.", "printcap.edited")))


# ---- 1. a save between the last look and the exchange ---------------------------------------

def saves_in_the_window():
    if not c.check("the machine's renameat2 is known", RENAMEAT2 is not None, platform.machine()):
        return
    for label, save in (("an editor's save by rename", save_by_rename),
                        ("a write into the printcap", save_in_place)):
        with c.case(label):
            line = f"# {label}: the administrator's line\n"
            # The calls of a change like the one held, to find its exchange.
            calls = trace(change_queue(Q, "lp2"))
            at = next((i for i, call in enumerate(calls)
                       if re.search(renamed_to(PRINTCAP), call)), None)
            if not c.check(f"{label}: the change puts its printcap in place", at is not None,
                           [call for call in calls if re.match(RENAME, call)]):
                continue
            name, nth = nth_of_its_name(calls, at)
            r, how = held_at(change_queue(Q, "lp3"), name, nth, lambda: save(line))
            c.check(f"{label}: the command was held at its exchange and the save made",
                    how.startswith("held"), how)
            c.result(f"{label}: chvntque", r, rc=0)
            text = read_bytes(PRINTCAP)
            c.check(f"{label}: the administrator's line stays", line in text, text)
            c.equal(f"{label}: one block, framed", blocks(text), [Q])
            c.check(f"{label}: the block names the new device",
                    ":lp=/dev/.lp3:" in block_of(text, Q), block_of(text, Q))
            c.equal(f"{label}: no temporary file left", temporaries(), [])
            c.check(f"{label}: the spooler has the queue, started",
                    wait_until(lambda: known(Q) and switches(Q) == (True, True), 30),
                    run(["/usr/sbin/lpc", "status", Q]).out)
            r = cmd("lsvntque", "-c", "-q", Q)
            c.check(f"{label}: the block follows the definition", DRIFTED not in r.out + r.err,
                    r)


# ---- 2. a later save that undoes a reported change -------------------------------------------

def later_save_undoes_the_change():
    kept = read_bytes(PRINTCAP)
    c.result("change to lp2", run(change_queue(Q, "lp2"), env=ENV), rc=0)
    # The administrator's editor, opened before the change, saves its text.
    with open("/etc/printcap.edited", "w", newline="") as f:
        f.write(kept)
    os.rename("/etc/printcap.edited", PRINTCAP)
    for label, argv in (("lsvntque -c -q", ["lsvntque", "-c", "-q", Q]),
                        ("lsvntque -c", ["lsvntque", "-c"])):
        r = cmd(*argv)
        c.check(f"undone by a later save: {label} names the block once",
                r.rc == 0 and (r.out + r.err).count(DRIFTED) == 1, r)
    # A user who cannot read the records of commands cut short is told of
    # the block once, as of one.
    r = cmd("lsvntque", "-c", user="plainuser")
    c.check("undone by a later save: a plain user's list says it once",
            r.rc == 0 and DRIFTED not in r.out + r.err and
            (r.out + r.err).count(f"Queue {Q} was left half made") == 1, r)
    # The same device: only the definition is written, the block stays.
    r = run(change_queue(Q, "lp2"), env=ENV)
    c.check("undone by a later save: chvntque of the same device names it once",
            r.rc == 0 and (r.out + r.err).count(DRIFTED) == 1, r)
    c.result("undone by a later save: change to lp1", run(change_queue(Q, "lp1"), env=ENV), rc=0)
    r = cmd("lsvntque", "-c", "-q", Q)
    c.check("after a change that makes the block anew: nothing named",
            r.rc == 0 and DRIFTED not in r.out + r.err, r)


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    run(["useradd", "-M", "plainuser"])
    for d in ("lp1", "lp2", "lp3"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    c.result(f"mkvntque {Q}", run(make_queue(Q), env=ENV), rc=0)
    saves_in_the_window()
    later_save_undoes_the_change()
    c.result(f"rmvntque {Q}", cmd("rmvntque", "-c", "-q", Q), rc=0)
    for d in ("lp1", "lp2", "lp3"):
        c.result(f"rmvntdev {d}", cmd("rmvntdev", "-c", "-d", d), rc=0)


main()
c.report()
