#!/usr/bin/env python3
"""An administrator's save of /etc/printcap while a queue command rewrites
it, against a real spooler (argument: lprng or bsd):

- a save that lands after chvntque's last look at the printcap and before
  it puts its new printcap in place (the command held there, on entering
  that call, until the save is done): by an editor's new file renamed into
  place, by a write into the file itself, by one of the same size with its
  times set back, or, where the printcap is a link into a folder of root's,
  by configuration management's new file and a new link. The command ends
  0, the administrator's line stays, the queue's block names the new
  device, the spooler has the queue, and no temporary file is left;
- the same save by rename, the command killed right after its exchange
  took the save out: the next command (lsvntque) puts the save back in
  place, says so, and leaves no temporary file;
- a save of a text opened before mkvntque or rmvntque: the next list
  names the queue without its block, or the block without its queue;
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
PUT_BACK = "/etc/printcap while a command that was cut short rewrote it is back in its place"
# The administrator's note at the head of the printcap (a save of the same
# size changes it).
NOTE = "# administrator's note: unsaved\n"
# The folder of root's where configuration management keeps the printcap.
MANAGED = "/etc/printcap.managed"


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


def save_set_back(line):
    """An editor that rewrites the file in place with a text of the same
    size and sets its times back: the administrator's note at its head
    takes line's place."""
    st = os.stat(PRINTCAP)
    text = read_bytes(PRINTCAP)
    assert text.startswith(NOTE) and len(line) == len(NOTE), text[:80]
    with open(PRINTCAP, "r+b") as f:
        f.write(line.encode("latin-1"))
    os.utime(PRINTCAP, ns=(st.st_atime_ns, st.st_mtime_ns))


def save_by_new_link(line):
    """Configuration management: a new file of its folder, and a new link
    renamed over /etc/printcap."""
    target = os.path.join(MANAGED, f"printcap.{len(os.listdir(MANAGED)) + 1}")
    with open(target, "w", newline="") as f:
        f.write(read_bytes(PRINTCAP) + line)
    os.chmod(target, 0o644)
    os.symlink(os.path.relpath(target, "/etc"), "/etc/printcap.link")
    os.rename("/etc/printcap.link", PRINTCAP)


def managed_printcap():
    """/etc/printcap as configuration management keeps it: a link to a file
    of a folder of root's."""
    os.makedirs(MANAGED, mode=0o755, exist_ok=True)
    target = os.path.join(MANAGED, "printcap.1")
    shutil.copy2(PRINTCAP, target)
    os.symlink(os.path.relpath(target, "/etc"), "/etc/printcap.link")
    os.rename("/etc/printcap.link", PRINTCAP)


def plain_printcap():
    """/etc/printcap a file of its own again, holding what it names."""
    text = read_bytes(PRINTCAP)
    with open("/etc/printcap.plain", "w", newline="") as f:
        f.write(text)
    os.chmod("/etc/printcap.plain", 0o644)
    os.rename("/etc/printcap.plain", PRINTCAP)
    shutil.rmtree(MANAGED, ignore_errors=True)


def nth_of_its_name(calls, at):
    """Which call of its name (from 1) the at-th traced call is."""
    name = calls[at].split("(", 1)[0]
    return name, sum(1 for line in calls[:at + 1] if line.split("(", 1)[0] == name)


def entering_exchange(pid, path=PRINTCAP):
    """True while pid is held on entering its exchange of a file with path
    (its registers as /proc shows them: the call, the folder descriptor,
    the name and the flags)."""
    folder, name = os.path.split(path)
    try:
        with open(f"/proc/{pid}/syscall") as f:
            fields = f.read().split()
        if int(fields[0]) != RENAMEAT2 or int(fields[5], 16) != RENAME_EXCHANGE:
            return False
        if os.readlink(f"/proc/{pid}/fd/{int(fields[3], 16)}") != folder:
            return False
        with open(f"/proc/{pid}/mem", "rb") as mem:
            mem.seek(int(fields[4], 16))
            return mem.read(64).split(b"\0", 1)[0] == name.encode()
    except (OSError, ValueError, IndexError):
        return False


def state_of(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def tracer_of(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("TracerPid:"))


def held_at(argv, name, nth, save, path=PRINTCAP, kill_after=False):
    """Runs argv held on entering its nth call of name, its exchange with
    path (strace attached before it starts, delaying that call), makes the
    save once it is held there, then lets it go on (strace detached). With
    kill_after, a stop is sent first, which it takes once the exchange is
    done; it is killed there. Its Result, and what held it or why not."""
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
            if wait_until(lambda: entering_exchange(child.pid, path) or child.poll() is not None,
                          120) and child.poll() is None:
                save()
                how = f"held on {name} #{nth}"
                if kill_after:
                    os.kill(child.pid, signal.SIGSTOP)
    finally:
        if tracer is not None:
            tracer.terminate()
            tracer.wait()
        if kill_after and how.startswith("held"):
            if wait_until(lambda: state_of(child.pid) == "T" and tracer_of(child.pid) == 0, 60):
                how += ", killed right after it"
            os.kill(child.pid, signal.SIGKILL)
        if not how.startswith("held"):
            os.kill(child.pid, signal.SIGCONT)
    out, err = child.communicate(timeout=120)
    rc = child.returncode if child.returncode >= 0 else 128 - child.returncode
    return Result(rc, out.decode("latin-1"), err.decode("latin-1")), how


def temporaries():
    return sorted(n for n in os.listdir("/etc")
                  if n.startswith((".printcap.", "printcap.edited", "printcap.link",
                                   "printcap.plain")))


# ---- 1. a save between the last look and the exchange ---------------------------------------

def saves_in_the_window():
    if not c.check("the machine's renameat2 is known", RENAMEAT2 is not None, platform.machine()):
        return
    for label, save, managed in (("an editor's save by rename", save_by_rename, False),
                                 ("a write into the printcap", save_in_place, False),
                                 ("a write of the same size, times set back", save_set_back,
                                  False),
                                 ("a new link of configuration management", save_by_new_link,
                                  True)):
        with c.case(label):
            line = (f"# {label}: the administrator's line\n" if save is not save_set_back
                    else NOTE.replace("unsaved", "saved!!"))
            if managed:
                managed_printcap()
            # The file /etc/printcap names, where the command exchanges.
            exchanged = os.path.realpath(PRINTCAP)
            # The calls of a change like the one held, to find its exchange.
            calls = trace(change_queue(Q, "lp2"))
            at = next((i for i, call in enumerate(calls)
                       if re.search(renamed_to(exchanged), call)), None)
            if not c.check(f"{label}: the change puts its printcap in place", at is not None,
                           [call for call in calls if re.match(RENAME, call)]):
                continue
            name, nth = nth_of_its_name(calls, at)
            r, how = held_at(change_queue(Q, "lp3"), name, nth, lambda: save(line), exchanged)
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
            if managed:
                c.check(f"{label}: /etc/printcap names the new file",
                        os.path.realpath(PRINTCAP) != exchanged, os.path.realpath(PRINTCAP))
            r = cmd("lsvntque", "-c", "-q", Q)
            c.check(f"{label}: the block follows the definition", DRIFTED not in r.out + r.err,
                    r)
            if managed:
                plain_printcap()


def killed_after_the_exchange():
    """A save taken out by the exchange, the command killed right after it:
    the next command puts the save back and says so."""
    label = "killed right after the exchange took a save out"
    with c.case(label):
        line = f"# {label}: the administrator's line\n"
        calls = trace(change_queue(Q, "lp2"))
        at = next((i for i, call in enumerate(calls)
                   if re.search(renamed_to(PRINTCAP), call)), None)
        if not c.check(f"{label}: the change puts its printcap in place", at is not None):
            return
        name, nth = nth_of_its_name(calls, at)
        r, how = held_at(change_queue(Q, "lp3"), name, nth, lambda: save_by_rename(line),
                         kill_after=True)
        c.check(f"{label}: held at its exchange, the save made, killed after the exchange",
                how.endswith("killed right after it"), how)
        hidden = [n for n in temporaries() if n.startswith(".printcap.") and
                  line in read_bytes(os.path.join("/etc", n))]
        c.check(f"{label}: the save waits beside the command's printcap", len(hidden) == 1,
                (temporaries(), read_bytes(PRINTCAP)))
        r = cmd("lsvntque", "-c", "-q", Q)
        c.check(f"{label}: lsvntque says the save is back",
                r.rc == 0 and PUT_BACK in r.out + r.err, r)
        text = read_bytes(PRINTCAP)
        c.check(f"{label}: the administrator's line is in the printcap", line in text, text)
        c.equal(f"{label}: one block, framed", blocks(text), [Q])
        c.equal(f"{label}: no temporary file left", temporaries(), [])
    c.result("change back to lp3", run(change_queue(Q, "lp3"), env=ENV), rc=0)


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


def later_save_undoes_a_make_or_remove():
    """A save of a text opened before mkvntque or rmvntque: the list names
    the queue without a block, or the block without a queue."""
    other = "eq2"
    saved = lambda text: (open("/etc/printcap.edited", "w", newline="").write(text),
                          os.rename("/etc/printcap.edited", PRINTCAP))
    missing = f"Queue {other} has a definition but no block in /etc/printcap"
    orphan = f"/etc/printcap holds a block of queue {other}, which has no definition"
    before = read_bytes(PRINTCAP)
    c.result(f"mkvntque {other}", run(make_queue(other), env=ENV), rc=0)
    made = read_bytes(PRINTCAP)
    saved(before)
    r = cmd("lsvntque", "-c")
    c.check("a save undoes mkvntque: lsvntque names the queue without a block",
            r.rc == 0 and (r.out + r.err).count(missing) == 1 and orphan not in r.out + r.err, r)
    saved(made)
    r = cmd("lsvntque", "-c")
    c.check("its block back: nothing named", missing not in r.out + r.err, r)
    c.result(f"rmvntque {other}", cmd("rmvntque", "-c", "-q", other), rc=0)
    removed = read_bytes(PRINTCAP)
    saved(made)
    r = cmd("lsvntque", "-c")
    c.check("a save undoes rmvntque: lsvntque names the block without a queue",
            r.rc == 0 and (r.out + r.err).count(orphan) == 1 and missing not in r.out + r.err, r)
    saved(removed)
    r = cmd("lsvntque", "-c")
    c.check("the block gone again: nothing named", orphan not in r.out + r.err, r)


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    run(["useradd", "-M", "plainuser"])
    for d in ("lp1", "lp2", "lp3"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    text = read_bytes(PRINTCAP) if os.path.exists(PRINTCAP) else ""
    with open(PRINTCAP, "w", newline="") as f:
        f.write(NOTE + text)
    c.result(f"mkvntque {Q}", run(make_queue(Q), env=ENV), rc=0)
    saves_in_the_window()
    killed_after_the_exchange()
    later_save_undoes_the_change()
    later_save_undoes_a_make_or_remove()
    c.result(f"rmvntque {Q}", cmd("rmvntque", "-c", "-q", Q), rc=0)
    for d in ("lp1", "lp2", "lp3"):
        c.result(f"rmvntdev {d}", cmd("rmvntdev", "-c", "-d", d), rc=0)


main()
c.report()
