#!/usr/bin/env python3
"""The spooler's account (LPRng: daemon, BSD lpd: lp) moving against root's
queue commands, against a real spooler (argument: lprng or bsd). Every move
is made as that account; every row checks that root's files outside the
spool tree (a status file, a lock file and a program of root's, and the
host's package status file) are byte for byte, mode for mode and owner for
owner as before, and that each command ends within its bound:

- the store's folders are root's and only each queue's own directory is
  the account's; where an earlier release gave them to the account, the
  next command gives them back under the store lock and says so once;
- the records folder is root's alone: the account cannot watch it, so no
  record's appearance times a move;
- moves timed by what the account sees in its own queue directory (root's
  first read of the definition file, the spooler's first change to its
  own files while root's command stops the queue) or made before the
  command: the queue directory swapped for a link (the folder of queues is
  root's: it cannot be), the definition file swapped for a sparse file of
  40 GB (refused unread, with a message), links in place of the spooler's
  lock and status files at chvntque, rmvntque and the recovery's lpc up
  (BSD lpc, which sets the lock file's mode through a link, runs as the
  account there);
- smaller: a lone change record does not block mkvntque; a record an
  earlier release left in the queue's directory is named; an entry of
  /etc/printcap.local that carries the queue's name as an alias is refused
  as one of /etc/printcap is; a command that gives up on the store lock
  (its monotonic clock moved on once it waits) says only that.

The account's watcher (WATCHER, run with setpriv) watches one folder with
inotify and makes its move once at its trigger; a file "stop" created in
the folder ends it, after the events before it."""
import os
import re
import shutil
import stat
import subprocess

from spooler_common import (ENV, KIND, PRINTCAP, QUEUES, RECORDS, SPOOL, block_of, change_queue,
                            command, killed_at_call, lpc, make_queue, prints, renamed_to,
                            start_spooler, switches, trace)
from e2e import Checker, Result, read_text, run, wait_until  # noqa: E402 (on the path now)

ACCOUNT = "lp" if KIND == "bsd" else "daemon"
# How long a command may take before it counts as waiting for something it
# must not wait for.
BOUND = 120
# Root's files outside the spool tree: (text, mode).
CANARIES = {
    "/var/lib/canary/status": (b"Package: canary\nStatus: install ok installed\n", 0o644),
    "/etc/canary/lock": (b"root's own lock\n", 0o600),
    "/usr/local/sbin/canary": (b"#!/bin/sh\nexit 0\n", 0o755),
}
# A file of the host's, compared with itself only.
HOST_FILES = ["/var/lib/dpkg/status"]
WATCHER_PATH = "/run/account-watcher.py"
# The watcher's logs, in a folder of the account's.
WATCH_LOGS = "/run/account-watch"
GIVEN_BACK = "{0} belonged to {1}, the spooler's account; it was given back to root"
BAD_FILE = "{0} is not a file as the commands write it"
PUT_RIGHT = ("Queue {0} was left half changed or half removed by a command that was cut "
             "short; it was put in order.")
EARLIER = ("Queue {0}: {1}, the record of a command of an earlier release that was cut short, "
           "was removed unread. The queue may have been left stopped or down: see "
           "\"lpc status {0}\".")
c = Checker()

# The account's watcher: folder, trigger, action, ready file, log[, target].
#   trigger  read:N    the N-th time a reader closes the definition file
#            spooler   the first change to a file of the spooler's (not the
#                      definition file, root's temporaries or its own)
#   action   sparse     rename a sparse file of 40 GB (made before watching)
#                       over the definition file
#            directory  move the queue's directory aside and put a link to
#                       target in its place
#            none       log the trigger only
# Log lines: "watching" or "cannot watch: REASON"; "fired at NAME"; "done"
# or "failed: REASON". It ends once the folder is gone.
WATCHER = r'''
import ctypes, os, select, struct, sys, time
folder, trigger, action, ready, log = sys.argv[1:6]
target = sys.argv[6] if len(sys.argv) > 6 else ""
out = open(log, "a", buffering=1)
queue = os.path.basename(folder)
definition, prepared = "." + queue, ".prepared"
if action == "sparse":
    with open(os.path.join(folder, prepared), "w") as f:
        f.truncate(40 << 30)
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_CLOEXEC)
MODIFY, ATTRIB, CLOSE_WRITE, CLOSE_NOWRITE, MOVED_TO, CREATE = 2, 4, 8, 0x10, 0x80, 0x100
IGNORED = 0x8000
CHANGE = MODIFY | ATTRIB | CLOSE_WRITE | MOVED_TO | CREATE
if libc.inotify_add_watch(fd, folder.encode(), CHANGE | CLOSE_NOWRITE) < 0:
    out.write("cannot watch: %s\n" % os.strerror(ctypes.get_errno()))
    open(ready, "w").close()
    sys.exit(3)
out.write("watching\n")
open(ready, "w").close()
reads = 0


def fires(name, mask):
    global reads
    if trigger.startswith("read:"):
        reads += name == definition and mask & CLOSE_NOWRITE != 0
        return reads == int(trigger[5:])
    return (mask & CHANGE != 0 and name not in (definition, prepared, "stop")
            and not name.startswith(definition + "."))


def act():
    try:
        if action == "sparse":
            os.rename(os.path.join(folder, prepared), os.path.join(folder, definition))
        elif action == "directory":
            os.rename(folder, os.path.join(os.path.dirname(folder), "." + queue + ".moved"))
            os.symlink(target, folder)
        out.write("done\n")
    except OSError as e:
        out.write("failed: %s\n" % e.strerror)


fired = False
deadline = time.monotonic() + 600
while time.monotonic() < deadline:
    if not select.select([fd], [], [], 1)[0]:
        continue
    data, at = os.read(fd, 65536), 0
    while at < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode("latin-1")
        at += 16 + length
        if name == "stop" or mask & IGNORED:
            sys.exit(0)
        if not fired and fires(name, mask):
            fired = True
            out.write("fired at %s\n" % name)
            act()
'''


# ---- helpers ---------------------------------------------------------------------------------

def bounded(argv, env=None):
    """Runs argv; a Result with status None when it did not end within BOUND."""
    try:
        return run(argv, env=env or ENV, timeout=BOUND)
    except subprocess.TimeoutExpired:
        return Result(None, "", f"did not end within {BOUND} s")


def cmd(name, *args, env=None):
    return bounded(command(name, *args), env)


def as_account(script):
    return run(["sh", "-c", script], user=ACCOUNT)


def said(r, text):
    return text in r.out + r.err


def ended(label, r):
    """The command ended within its bound, by itself: no signal (an abort
    on memory among them), nothing the sanitizers found."""
    return c.check(f"{label}: ended by itself", r.rc is not None and not 128 < r.rc < 192 and
                   "bad_alloc" not in r.err and "Sanitizer" not in r.err, r)


def owner_mode(path):
    """(owner, group, mode) of path; None when there is nothing."""
    if not os.path.lexists(path):
        return None
    st = os.lstat(path)
    return st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)


def account_ids():
    return int(run(["id", "-u", ACCOUNT]).out), int(run(["id", "-g", ACCOUNT]).out)


def snapshot():
    """Root's files outside the spool tree: bytes, mode, owner and group."""
    files = {}
    for path in list(CANARIES) + HOST_FILES:
        if os.path.lexists(path):
            st = os.lstat(path)
            with open(path, "rb") as f:
                files[path] = (f.read(), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid)
    return files


def make_canaries():
    for path, (text, mode) in CANARIES.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text)
        os.chown(path, 0, 0)
        os.chmod(path, mode)


def row(label, body):
    """Runs one row and checks root's files outside the spool tree after it."""
    before = snapshot()
    body(label)
    after = snapshot()
    for path in before:
        c.equal(f"{label}: {path} as before", after.get(path), before[path])


def definition(q):
    return f"{QUEUES}/{q}/.{q}"


def new_queue(label, q, d="lp1"):
    return c.result(f"{label}: mkvntque {q}", bounded(make_queue(q, d)), rc=0)


def remove_queue(label, q):
    r = cmd("rmvntque", "-c", "-q", q)
    c.result(f"{label}: rmvntque {q}", r, rc=0)
    c.check(f"{label}: {q} gone", not os.path.lexists(f"{QUEUES}/{q}") and
            not os.path.lexists(f"{RECORDS}/{q}") and
            f"Start of entry for {q} " not in read_text(PRINTCAP), r)


def file_device(q):
    m = re.search(r"^device_name=(.*)$", read_text(definition(q)) or "", re.M)
    return m.group(1) if m else None


def block_device(q):
    m = re.search(r"\t:lp=/dev/\.(\S+?):", block_of(read_text(PRINTCAP) or "", q))
    return m.group(1) if m else None


def change_cut_while_stopped(label, q):
    """A change of the queue's device killed at its definition file's
    rename, while the queue is stopped: its record stays."""
    argv = change_queue(q, "lp2")
    calls = trace(argv)
    c.result(f"{label}: the traced change back", bounded(change_queue(q, "lp1")), rc=0)
    killed, how = killed_at_call(argv, calls, renamed_to(definition(q)))
    c.check(f"{label}: cut at its definition file ({how})", killed, how)
    c.check(f"{label}: recorded", os.path.exists(f"{RECORDS}/{q}"))


class Watcher:
    """The account's watcher of one folder (see WATCHER)."""

    def __init__(self, folder, trigger, action="none", target=""):
        self.folder = folder
        self.log = f"{WATCH_LOGS}/{os.path.basename(folder)}.log"
        ready = self.log + ".ready"
        for path in (self.log, ready):
            if os.path.exists(path):
                os.unlink(path)
        # At the highest priority: its move must land while root's command
        # is still at the step that made the change it waits for, however
        # busy the machine.
        self.proc = subprocess.Popen(
            ["nice", "-n", "-20", "setpriv", f"--reuid={ACCOUNT}", f"--regid={ACCOUNT}", "--init-groups", "--",
             "python3", WATCHER_PATH, folder, trigger, action, ready, self.log, target],
            stdin=subprocess.DEVNULL, cwd="/")
        wait_until(lambda: os.path.exists(ready) or self.proc.poll() is not None, 60)

    def lines(self):
        return (read_text(self.log) or "").splitlines()

    def finish(self):
        """Ends the watcher after every event before now; its log lines."""
        if self.proc.poll() is None:
            stop = os.path.join(self.folder, "stop")
            if os.path.isdir(self.folder):
                open(stop, "w").close()
            try:
                self.proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            if os.path.exists(stop):
                os.unlink(stop)
        return self.lines()


# ---- 1. the store's folders -------------------------------------------------------------------

def store_folders(label):
    account = account_ids()
    for d in (SPOOL, f"{SPOOL}/vir_devices", QUEUES):
        c.equal(f"{label}: {d}", owner_mode(d), (0, 0, 0o755))
    c.equal(f"{label}: a queue's own directory", owner_mode(f"{QUEUES}/q0"), (*account, 0o755))
    c.equal(f"{label}: the records folder", owner_mode(RECORDS), (0, 0, 0o700))
    r = as_account(f"mv {QUEUES}/q0 {QUEUES}/.q0.moved")
    if not c.check(f"{label}: the account cannot move a queue directory", r.rc != 0, r):
        os.rename(f"{QUEUES}/.q0.moved", f"{QUEUES}/q0")


def earlier_ownership(label):
    """As earlier releases left them: the folders the account's, the
    records folder readable by all."""
    account = account_ids()
    folders = (SPOOL, f"{SPOOL}/vir_devices", QUEUES)
    for d in folders:
        os.chown(d, *account)
    os.chmod(RECORDS, 0o755)
    r = cmd("lsvntque", "-c", "-q", "q0")
    c.result(f"{label}: lsvntque", r, rc=0)
    for d in folders:
        c.equal(f"{label}: {d} given back", owner_mode(d), (0, 0, 0o755))
        c.equal(f"{label}: said once for {d}", (r.out + r.err).count(GIVEN_BACK.format(d, ACCOUNT)),
                1)
    c.equal(f"{label}: the queue's own directory stays", owner_mode(f"{QUEUES}/q0"),
            (*account, 0o755))
    r = bounded(change_queue("q0", "lp2"))
    c.result(f"{label}: chvntque", r, rc=0)
    c.check(f"{label}: not said again", "given back to root" not in r.out + r.err, r)
    c.equal(f"{label}: the records folder closed", owner_mode(RECORDS), (0, 0, 0o700))


# ---- 2. watching and swapping -------------------------------------------------------------------

def records_watched(label):
    w = Watcher(RECORDS, "spooler")
    c.equal(f"{label}: the watch", w.finish(), ["cannot watch: Permission denied"])


def directory_swapped(trigger, argv_of, removal):
    """The account swaps its queue's directory for a link to a folder of
    root's when the trigger fires in it."""
    def body(label):
        q = "ds"
        new_queue(label, q)
        w = Watcher(f"{QUEUES}/{q}", trigger, "directory", "/etc/canary")
        r = bounded(argv_of(q))
        lines = w.finish()
        ended(label, r)
        c.check(f"{label}: the account's swap fired and failed",
                any(x.startswith("fired at") for x in lines) and "failed: Permission denied" in lines,
                lines)
        c.equal(f"{label}: nothing beside the queues", sorted(os.listdir(QUEUES)),
                ["q0"] if removal else sorted(["q0", q]))
        if removal:
            c.result(f"{label}: rmvntque", r, rc=0)
            return
        c.result(f"{label}: chvntque", r, rc=0)
        c.equal(f"{label}: block and file", (block_device(q), file_device(q)), ("lp2", "lp2"))
        c.equal(f"{label}: switches", switches(q), (True, True))
        remove_queue(label, q)
    return body


def definition_swapped(trigger):
    """The account swaps the definition file for a sparse file of 40 GB when
    the trigger fires; the change refuses it unread wherever it reads it
    next (at the spooler's first change: the rewrite, past the check)."""
    def body(label):
        q = "sw"
        new_queue(label, q)
        w = Watcher(f"{QUEUES}/{q}", trigger, "sparse")
        r = bounded(change_queue(q, "lp2"))
        lines = w.finish()
        ended(label, r)
        c.check(f"{label}: the account's swap fired and was made", "done" in lines, lines)
        if r.rc == 0 and said(r, "was changed successfully"):
            # The swap came once the command was past the definition (a
            # watcher does not hold root's command; on a busy machine it may
            # act after the rewrite): the change is whole, the account's
            # file the account's, unread.
            c.equal(f"{label}: the block changed", block_device(q), "lp2")
        else:
            c.result(f"{label}: chvntque", r, rc=255)
            c.check(f"{label}: said", said(r, BAD_FILE.format(definition(q))), r)
            c.equal(f"{label}: the block as before", block_device(q), "lp1")
        c.equal(f"{label}: switches", switches(q), (True, True))
        c.check(f"{label}: no record left", not os.path.exists(f"{RECORDS}/{q}"))
        c.equal(f"{label}: the account's file left alone", os.stat(definition(q)).st_size,
                40 << 30)
        # The rest of the queue goes without its definition.
        remove_queue(label, q)
    return body


def definition_before(label):
    """The account's sparse file in the definition's place before the
    commands: each ends, none reads it."""
    q = "sb"
    new_queue(label, q)
    r = as_account(f"truncate -s 40G {QUEUES}/{q}/.big && mv {QUEUES}/{q}/.big {definition(q)}")
    c.result(f"{label}: the account's swap", r, rc=0)
    for what, argv in (("lsvntque", command("lsvntque", "-c", "-q", q)),
                       ("chvntque", change_queue(q, "lp2")),
                       ("lsvntque of all", command("lsvntque", "-c")),
                       ("rmvntque", command("rmvntque", "-c", "-q", q))):
        r = bounded(argv)
        ended(f"{label}: {what}", r)
    c.check(f"{label}: removed", not os.path.lexists(f"{QUEUES}/{q}"))


# ---- 3. links in place of the spooler's lock and status files -----------------------------------

def links_in_place(q, lock):
    """As the account: every file of the spooler's in the queue's directory,
    and its lock and status files, made links to root's files."""
    folder = f"{QUEUES}/{q}"
    names = {n for n in os.listdir(folder) if n != f".{q}" and os.path.isfile(f"{folder}/{n}")}
    names |= {"lock", "status"}
    script = []
    for n in sorted(names):
        target = lock if n.startswith("lock") else ("/var/lib/canary/status"
                                                     if n.startswith("status") else
                                                     "/etc/canary/lock")
        script.append(f"rm -f {folder}/{n} && ln -s {target} {folder}/{n}")
    return c.result(f"links in {q}", as_account(" && ".join(script)), rc=0)


def links_gone(q):
    """As the account: its links out of the queue's directory."""
    as_account(f"find {QUEUES}/{q} -maxdepth 1 -type l -delete")


def links_at_change(label):
    q = "lk"
    new_queue(label, q)
    # BSD lpc start clears the owner's execute bit of the lock file.
    links_in_place(q, "/usr/local/sbin/canary")
    ended(label, bounded(change_queue(q, "lp2")))
    links_gone(q)
    remove_queue(label, q)


def links_at_removal(label):
    q = "lr"
    new_queue(label, q)
    # BSD lpc down sets the owner's and the group's execute bits of the lock file.
    links_in_place(q, "/var/lib/canary/status")
    r = cmd("rmvntque", "-c", "-q", q)
    ended(label, r)
    if r.rc == 0:
        c.check(f"{label}: removed", not os.path.lexists(f"{QUEUES}/{q}"))
    else:
        links_gone(q)
        remove_queue(label, q)


def links_at_recovery(label):
    """A change killed while the queue is stopped; the account's links in
    place before the next command's lpc up."""
    q = "lu"
    new_queue(label, q)
    change_cut_while_stopped(label, q)
    links_in_place(q, "/usr/local/sbin/canary")
    r = cmd("lsvntque", "-c", "-q", q)
    ended(label, r)
    c.check(f"{label}: put in order", said(r, PUT_RIGHT.format(q)), r)
    links_gone(q)
    remove_queue(label, q)


# ---- 4. smaller points ---------------------------------------------------------------------------

def lone_change_record(label):
    """A change record whose queue the administrator then took away by hand
    (its directory and printcap block): mkvntque of the name clears it."""
    q = "lo"
    new_queue(label, q)
    change_cut_while_stopped(label, q)
    text = read_text(PRINTCAP)
    with open(PRINTCAP, "w") as f:
        f.write(text.replace(block_of(text, q), ""))
    shutil.rmtree(f"{QUEUES}/{q}")
    lpc("reread", "all")
    c.check(f"{label}: the record alone", os.path.exists(f"{RECORDS}/{q}"))
    r = bounded(make_queue(q, "lp1"))
    c.result(f"{label}: mkvntque", r, rc=0)
    c.check(f"{label}: said", said(r, PUT_RIGHT.format(q)), r)
    c.check(f"{label}: no record", not os.path.exists(f"{RECORDS}/{q}"))
    c.check(f"{label}: prints", prints(q, f"job after {label}\n"), lpc("status", q))
    remove_queue(label, q)


def earlier_record(label):
    """A record an earlier release kept in the queue's directory, left by a
    change cut short while the queue was stopped: named, not acted on."""
    q = "er"
    new_queue(label, q)
    lpc("stop", q)
    old = f"{QUEUES}/{q}/.{q}.unfinished"
    with open(old, "w") as f:
        f.write("command=change\nprinting=1\nspooling=1\nlocal=0\n")
    r = cmd("lsvntque", "-c", "-q", q)
    c.result(f"{label}: lsvntque", r, rc=0)
    c.check(f"{label}: named", said(r, EARLIER.format(q, old)), r)
    c.check(f"{label}: gone", not os.path.lexists(old))
    c.equal(f"{label}: the queue as the spooler has it", switches(q), (False, True))
    r = cmd("lsvntque", "-c", "-q", q)
    c.check(f"{label}: named once", "earlier release" not in r.out + r.err, r)
    lpc("start", q)
    remove_queue(label, q)


def alias_elsewhere(label):
    """An entry outside the queue's block that carries its name as an alias,
    in /etc/printcap or in /etc/printcap.local: change and removal refused
    before anything changes (LPRng, which reads /etc/printcap alone here,
    then answers for the name from that entry, so that its change finds no
    such queue to choose)."""
    q = "al"
    new_queue(label, q)
    entry = f"site|{q}:\\\n\t:lp=/dev/null:\\\n\t:sd=/var/spool/lpd/hostlp:\n"
    for where in (PRINTCAP, "/etc/printcap.local"):
        before = read_text(PRINTCAP)
        with open(where, "a") as f:
            f.write(entry)
        for what, argv in (("chvntque", change_queue(q, "lp2")),
                           ("rmvntque", command("rmvntque", "-c", "-q", q))):
            r = bounded(argv)
            c.check(f"{label} in {where}: {what} refused", r.rc not in (None, 0), r)
            if what == "rmvntque" or where != PRINTCAP or KIND == "bsd":
                c.check(f"{label} in {where}: {what} said", said(
                    r, f"Error during modification of: {where}"), r)
            c.equal(f"{label} in {where}: {what}: the queue as it was",
                    (block_device(q), file_device(q)), ("lp1", "lp1"))
            c.check(f"{label} in {where}: {what}: no record", not os.path.exists(f"{RECORDS}/{q}"))
        if where == PRINTCAP:
            with open(PRINTCAP, "w") as f:
                f.write(before)
            lpc("reread", "all")
        else:
            os.unlink(where)
        c.equal(f"{label} in {where}: switches after", switches(q), (True, True))
    remove_queue(label, q)


def past_the_lock_bound(argv):
    """Runs argv with its monotonic clock moved past the lock bound once it
    says that it waits for a lock; its Result."""
    out, shift = "/run/lock-wait.out", "/run/lock-wait.shift"
    for path in (out, shift):
        if os.path.exists(path):
            os.unlink(path)
    env = dict(os.environ, LANG="C", CLOCKSHIFT_MONOTONIC_FILE=shift,
               LD_PRELOAD=os.path.join(os.environ["CORVANE_BUILD"],
                                       "tests/e2e/printpath/clockshift.so"),
               ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")
    env.pop("DISPLAY", None)
    with open(out, "w") as f:
        p = subprocess.Popen(argv, stdout=f, stderr=subprocess.STDOUT, env=env)
    if wait_until(lambda: "Waiting up to" in (read_text(out) or "") or p.poll() is not None, 60):
        with open(shift, "w") as f:
            f.write("400\n")
    try:
        rc = p.wait(timeout=BOUND)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = None
    return Result(rc if rc is None or rc >= 0 else 128 - rc, read_text(out) or "", "")


def lock_given_up(label):
    """The store lock held by another command past the bound (the commands'
    monotonic clock moved on, by the printpath tests' preloaded clock): each
    says that, and nothing about the queue or device it was given."""
    held = "/run/store-lock-held"
    holder = subprocess.Popen(["flock", "/var/lib/corvane/store.lock", "sh", "-c",
                               f"touch {held}; exec sleep 600"], start_new_session=True)
    try:
        c.check(f"{label}: the lock held", wait_until(lambda: os.path.exists(held), 60))
        for what, args in (("lsvntque", ("lsvntque", "-c", "-q", "q0")),
                           ("chvntque", ("chvntque", "-c", "-q", "q0")),
                           ("rmvntque", ("rmvntque", "-c", "-q", "q0")),
                           ("lsvntdev", ("lsvntdev", "-c", "-d", "lp1"))):
            r = past_the_lock_bound(command(*args))
            c.result(f"{label}: {what}", r, rc=255)
            c.check(f"{label}: {what} says it gave up", said(
                r, "ERROR: The lock /var/lib/corvane/store.lock is still held by process"), r)
            c.check(f"{label}: {what} says nothing else", "Invalid" not in r.out + r.err, r)
    finally:
        # flock and the sleep that holds the lock with it.
        os.killpg(holder.pid, 9)
        holder.wait()
    c.equal(f"{label}: q0 as it was", switches("q0"), (True, True))


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    make_canaries()
    with open(WATCHER_PATH, "w") as f:
        f.write(WATCHER)
    os.chmod(WATCHER_PATH, 0o644)
    os.makedirs(WATCH_LOGS, exist_ok=True)
    shutil.chown(WATCH_LOGS, ACCOUNT, ACCOUNT)
    for d in ("lp1", "lp2"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    # A queue and a change of it: the records folder is made.
    c.result("mkvntque q0", bounded(make_queue("q0")), rc=0)
    c.result("chvntque q0", bounded(change_queue("q0", "lp2")), rc=0)
    rows = [
        ("store folders", store_folders),
        ("folders of an earlier release", earlier_ownership),
        ("records folder watched", records_watched),
        ("directory swapped at the spooler's first change, chvntque",
         directory_swapped("spooler", lambda q: change_queue(q, "lp2"), False)),
        ("directory swapped at the definition's first read, chvntque",
         directory_swapped("read:1", lambda q: change_queue(q, "lp2"), False)),
        ("directory swapped at the spooler's first change, rmvntque",
         directory_swapped("spooler", lambda q: command("rmvntque", "-c", "-q", q), True)),
        ("definition swapped at the spooler's first change",
         definition_swapped("spooler")),
        ("definition swapped at its first read", definition_swapped("read:1")),
        ("definition swapped before", definition_before),
        ("lock and status links at a change", links_at_change),
        ("lock and status links at a removal", links_at_removal),
        ("lock and status links at the recovery", links_at_recovery),
        ("lone change record", lone_change_record),
        ("record of an earlier release", earlier_record),
        ("alias on another entry", alias_elsewhere),
        ("store lock given up", lock_given_up),
    ]
    for label, body in rows:
        row(label, body)
    remove_queue("end", "q0")
    for d in ("lp1", "lp2"):
        c.result(f"rmvntdev {d}", cmd("rmvntdev", "-c", "-d", d), rc=0)
    c.equal("no queue directory at the end", os.listdir(QUEUES), [])


main()
c.report()
