#!/usr/bin/env python3
"""Devices whose files are moved, replaced or left half made, against a
real spooler (arguments: lprng or bsd, then the tables to run: moves,
kills or, without one, all). The spooler's account (LPRng: daemon, BSD
lpd: lp) makes its moves as that account, on a host whose store folders
are the account's as an older release left them; what only root can do
(another owner, a second link) root does, standing for a
misconfiguration. Three tables:

1. a device's file out of sight for a moment (moved aside, a link or a FIFO
   in its place, vir_devices moved aside, given to the account, a second
   link beside it) while root lists devices (lsvntdev, the menu's List
   devices), makes, changes or removes another device, or makes a queue:
   once the file is back the device is whole, its boot entry never went;
2. a queue whose definition cannot be read (moved aside, a FIFO, a link, a
   file of the account's, a second link, its directory or vir_queues moved
   aside): rmvntdev and the menu's Remove a device refuse to remove its
   device and name the queue; once put back the queue is whole;
3. mkvntdev, chvntdev and rmvntdev killed at every step that changes a
   file (strace's fault injection): the next device command (lsvntdev,
   rmvntdev, a queue command) finds the device whole or gone, never half:
   no second link, no temporary name, no boot entry without its device and
   no device without its entry.

Every row checks that root's files outside the spool tree (the boot
entries, the printcap, the device nodes, a file of root's a link names)
are byte for byte and mode for mode as before."""
import os
import re
import shutil
import stat
import subprocess
import sys
import traceback

from spooler_common import (ENV, FORMS, KIND, PRINTCAP, QUEUES, SPOOL, command, killed_at,
                            make_queue, prints, start_spooler, trace)
from e2e import BIN, Checker, Result, read_text, run  # noqa: E402 (on the path now)

# The tables to run (second argument): "moves" (1 and 2), "kills" (3) or,
# without one, all.
PART = sys.argv[2] if len(sys.argv) > 2 else "all"
ACCOUNT = "lp" if KIND == "bsd" else "daemon"
DEVICES = f"{SPOOL}/vir_devices"
ENTRIES = "/etc/tmpfiles.d"
# A file of root's that a link of the account's names.
VICTIM = "/etc/corvane-victim"
# How long a command may take before it counts as waiting on what it must
# not wait for (a FIFO).
BOUND = 120
REWRITTEN = "The boot entry of device {0} was missing and was written again"
MAY_USE = "Queue {0} may be using device {1}: its definition cannot be read."
NOT_REMOVED = "Removing device {0} was unsuccessful."
c = Checker()


def bounded(argv, user=None, stdin=None):
    """Runs argv; a Result with status None when it did not end within BOUND."""
    try:
        return run(argv, env=ENV, timeout=BOUND, user=user, stdin=stdin)
    except subprocess.TimeoutExpired:
        return Result(None, "", f"did not end within {BOUND} s")


def dev(name, *args):
    return bounded(command(name, *args))


def mkdev(d):
    return command("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0")


def chdev(d, value):
    return [FORMS, "change", "device", d, f"bpp_device={value}"]


def menu(keys):
    """The menu front end in line mode, answering keys (one a line)."""
    return bounded([f"{BIN}/vntprt", "-C", "-NS"],
                   stdin="".join(k + "\n" for k in keys).encode())


def entry(d):
    return f"{ENTRIES}/corvane-{d}.conf"


def as_account(script):
    r = run(["sh", "-c", script], user=ACCOUNT)
    c.result(f"as {ACCOUNT}: {script}", r, rc=0)


def as_root(script):
    r = run(["sh", "-c", script])
    c.result(f"as root: {script}", r, rc=0)


def older_release():
    """The store's folders as an older release left them: the account's."""
    for folder in (SPOOL, DEVICES, QUEUES):
        if os.path.isdir(folder):
            shutil.chown(folder, ACCOUNT, ACCOUNT)


def root_files(devices):
    """Root's files outside the spool tree as they are: every file in
    /etc/tmpfiles.d, the printcap files and the victim (bytes, mode, owner),
    and the nodes of the devices (mode, owner, number)."""
    seen = {}
    paths = [os.path.join(ENTRIES, n) for n in sorted(os.listdir(ENTRIES))]
    for path in paths + [PRINTCAP, "/etc/printcap.local", VICTIM]:
        if os.path.lexists(path):
            st = os.lstat(path)
            with open(path, "rb") as f:
                seen[path] = (f.read(), st.st_mode, st.st_uid, st.st_gid)
    for d in devices:
        if os.path.lexists(f"/dev/.{d}"):
            st = os.lstat(f"/dev/.{d}")
            seen[f"/dev/.{d}"] = (st.st_mode, st.st_uid, st.st_gid, st.st_rdev)
    return seen


def same_root_files(label, before, devices):
    now = root_files(devices)
    c.equal(f"{label}: root's files outside the spool tree", sorted(now), sorted(before))
    for path in before:
        c.check(f"{label}: {path} as before", now.get(path) == before[path],
                f"{before[path]!r} -> {now.get(path)!r}")


def temporaries():
    """Temporary names in vir_devices and /etc/tmpfiles.d."""
    found = [n for n in os.listdir(DEVICES) if n.startswith(".")]
    return found + [n for n in os.listdir(ENTRIES) if n.startswith(".")]


def lstat_of(path):
    try:
        return os.lstat(path)
    except OSError:
        return None


def whole(label, d):
    """The device is listed with its file (one link), boot entry and node."""
    null = os.stat("/dev/null").st_rdev
    st = lstat_of(f"{DEVICES}/{d}")
    c.equal(f"{label}: device file, one link", st and (stat.S_ISREG(st.st_mode), st.st_nlink),
            (True, 1))
    text = read_text(entry(d)) or ""
    c.check(f"{label}: boot entry", f"c /dev/.{d} 0666 root root - " in text, text)
    node = lstat_of(f"/dev/.{d}")
    c.equal(f"{label}: node", node and (stat.S_ISCHR(node.st_mode), node.st_rdev), (True, null))


def moved(label, devices, setup, who, hide, action):
    """One row: root's files as they were (before setup), then setup, the
    move (hide) by who on a host as an older release left it, and the
    action, which must end. (root's files before, the action's result)."""
    before = root_files(devices)
    if setup is not None:
        c.result(f"{label}: set-up", setup(), rc=0)
    older_release()
    who(hide)
    r = action()
    c.check(f"{label}: ended", r.rc is not None, r)
    return before, r


# ---- 1. a device's file out of sight ---------------------------------------------------------

def hidden_devices():
    d = "dev1"
    aside = f"{DEVICES}/.aside"
    ways = (
        ("moved aside", as_account, f"mv {DEVICES}/{d} {aside}"),
        ("a link in its place", as_account,
         f"mv {DEVICES}/{d} {aside} && ln -s {VICTIM} {DEVICES}/{d}"),
        ("a FIFO in its place", as_account, f"mv {DEVICES}/{d} {aside} && mkfifo {DEVICES}/{d}"),
        ("vir_devices moved aside", as_account, f"mv {DEVICES} {SPOOL}/.devices"),
        ("given to the account", as_root, f"chown {ACCOUNT} {DEVICES}/{d}"),
        ("a second link beside it", as_root, f"ln {DEVICES}/{d} {DEVICES}/.second"),
    )
    # Back as it was, by root: over what a command made meanwhile.
    put_back = (f"if [ -d {SPOOL}/.devices ]; then "
                f"  if [ -d {DEVICES} ]; then mv {DEVICES}/* {SPOOL}/.devices/ 2>/dev/null;"
                f"    rmdir {DEVICES}; fi; mv {SPOOL}/.devices {DEVICES}; fi; "
                f"if [ -e {aside} ]; then rm -f {DEVICES}/{d}; mv {aside} {DEVICES}/{d}; fi; "
                f"rm -f {DEVICES}/.second; chown root:root {DEVICES}/{d}")
    commands = (
        # (label, set-up, the command, its status while the others are seen, undo)
        ("lsvntdev", None, lambda: dev("lsvntdev", "-c"), 0, None),
        ("the menu's List devices", None, lambda: menu(["3", "e", "e", "e"]), None, None),
        ("mkvntdev of another", None, lambda: bounded(mkdev("lp3")), 0,
         lambda: dev("rmvntdev", "-c", "-d", "lp3")),
        ("chvntdev of another", None, lambda: bounded(chdev("lp2", "yes")), 0,
         lambda: bounded(chdev("lp2", "no"))),
        ("rmvntdev of another", lambda: bounded(mkdev("lp3")),
         lambda: dev("rmvntdev", "-c", "-d", "lp3"), 0,
         lambda: (dev("rmvntdev", "-c", "-d", "lp3") if os.path.exists(f"{DEVICES}/lp3")
                  else Result(0, "", ""))),
        ("mkvntque", None, lambda: bounded(make_queue("qx", "lp2")), 0,
         lambda: dev("rmvntque", "-c", "-q", "qx")),
    )
    for way, who, hide in ways:
        for name, setup, command_, rc, undo in commands:
            label = f"{d} {way}, {name}"
            before, r = moved(label, (d, "lp2"), setup, who, hide, command_)
            whole_folder = way != "vir_devices moved aside"
            if rc is not None and whole_folder:
                c.result(f"{label}: the command", r, rc=rc)
            as_root(put_back)
            if undo is not None:
                u = undo()
                if whole_folder or r.rc == 0:
                    c.result(f"{label}: undone", u, rc=0)
            if os.path.lexists("/dev/.lp3"):
                os.unlink("/dev/.lp3")
            same_root_files(label, before, (d, "lp2"))
            r = dev("lsvntdev", "-c", "-d", d)
            c.result(f"{label}: {d} listed", r, rc=0)
            c.check(f"{label}: its entry never went", REWRITTEN.format(d) not in r.out + r.err, r)
            whole(label, d)
            c.equal(f"{label}: no temporary name", temporaries(), [])


# ---- 2. a queue that cannot be read ----------------------------------------------------------

def unreadable_queues():
    d, q = "dev1", "office"
    qdir = f"{QUEUES}/{q}"
    c.result(f"mkvntque {q}", bounded(make_queue(q, d)), rc=0)
    ways = (
        ("its definition moved aside", as_account, f"mv {qdir}/.{q} {qdir}/.aside"),
        ("a FIFO in its place", as_account,
         f"mv {qdir}/.{q} {qdir}/.aside && mkfifo {qdir}/.{q}"),
        ("a link in its place", as_account,
         f"mv {qdir}/.{q} {qdir}/.aside && ln -s .aside {qdir}/.{q}"),
        ("a file of the account's in its place", as_account,
         f"cp {qdir}/.{q} {qdir}/.copy && mv {qdir}/.{q} {qdir}/.aside && "
         f"mv {qdir}/.copy {qdir}/.{q}"),
        ("a second link beside it", as_root, f"ln {qdir}/.{q} {qdir}/.second"),
        ("its directory moved aside", as_account, f"mv {qdir} {QUEUES}/.{q}-aside"),
        ("vir_queues moved aside", as_account, f"mv {QUEUES} {SPOOL}/.queues"),
    )
    put_back = (f"if [ -d {SPOOL}/.queues ]; then mv {SPOOL}/.queues {QUEUES}; fi; "
                f"if [ -d {QUEUES}/.{q}-aside ]; then mv {QUEUES}/.{q}-aside {qdir}; fi; "
                f"if [ -e {qdir}/.aside ]; then rm -f {qdir}/.{q}; "
                f"  mv {qdir}/.aside {qdir}/.{q}; fi; "
                f"rm -f {qdir}/.second")
    removals = (
        ("rmvntdev", lambda: dev("rmvntdev", "-c", "-d", d), 255),
        ("the menu's Remove a device", lambda: menu(["4", "1", "y", "o", "o", "o", "e", "e", "e"]),
         None),
    )
    for way, who, hide in ways:
        for name, remove, rc in removals:
            label = f"{q} {way}, {name}"
            definition = read_text(f"{DEVICES}/{d}")
            before, r = moved(label, (d,), None, who, hide, remove)
            if rc is not None:
                c.result(f"{label}: refused", r, rc=rc)
            c.check(f"{label}: names the queue", MAY_USE.format(q, d) in r.out + r.err, r)
            c.check(f"{label}: says the device stays", NOT_REMOVED.format(d) in r.out + r.err, r)
            as_root(put_back)
            same_root_files(label, before, (d,))
            c.equal(f"{label}: device file as before", read_text(f"{DEVICES}/{d}"), definition)
            r = dev("lsvntque", "-c", "-q", q)
            c.result(f"{label}: the queue is whole", r, rc=0)
            c.check(f"{label}: on its device", f"{d}" in r.out, r)
    c.check("the queue prints after the rows", prints(q, "job after the unreadable rows\n"))
    c.result(f"rmvntque {q}", dev("rmvntque", "-c", "-q", q), rc=0)


# ---- 3. device commands killed at every step ---------------------------------------------------

# A call that changes a file (or would): the steps of a device command.
CHANGES = re.compile(r"^(mknodat|mknod|linkat|link|unlinkat|unlink|renameat2?|rename|mkdirat|"
                     r"mkdir|fchownat|fchown|fchmodat|fchmod|write|pwrite64|ftruncate|fsync|"
                     r"symlinkat)\(|^openat\(.*O_CREAT")


def steps(calls, d):
    """The indexes of the calls that change a file of the device, its boot
    entry or its node."""
    places = (SPOOL, ENTRIES, f"/dev/.{d}")
    return [i for i, line in enumerate(calls)
            if CHANGES.search(line) and any(p in line for p in places)]


def boot():
    """What a reboot does to the node of the device made and removed."""
    if os.path.lexists("/dev/.dk"):
        os.unlink("/dev/.dk")


def killed_rows():
    d = "dk"
    make, change, remove = mkdev(d), chdev(d, "yes"), command("rmvntdev", "-c", "-d", d)
    # Traced the second time, when the store is as it is for the cuts.
    for _ in range(2):
        boot()
        make_calls = trace(make)
        old = read_text(f"{DEVICES}/{d}")
        change_calls = trace(change)
        new = read_text(f"{DEVICES}/{d}")
        c.result("chvntdev back", bounded(chdev(d, "no")), rc=0)
        remove_calls = trace(remove)
    c.check("the change changes the file", old != new, old)
    boot()
    start = root_files(("lp2",))

    def next_command(label, after):
        """The next command, then what it left: the device whole or gone.
        (its result, whether the device is there)."""
        lost = os.path.lexists(f"{DEVICES}/{d}") and not os.path.lexists(entry(d))
        r = after()
        c.check(f"{label}: next command ended", r.rc is not None, r)
        c.equal(f"{label}: no temporary name", temporaries(), [])
        there = os.path.lexists(f"{DEVICES}/{d}")
        if there:
            whole(label, d)
        else:
            c.check(f"{label}: gone, no boot entry", not os.path.lexists(entry(d)))
        # Said by the next command that lists the device, rmvntdev too.
        c.equal(f"{label}: a lost entry written again, said",
                REWRITTEN.format(d) in r.out + r.err, lost)
        return r, there

    def back_to_start(label, there):
        if there:
            if "bpp_device=yes" in (read_text(f"{DEVICES}/{d}") or ""):
                c.result(f"{label}: chvntdev back", bounded(chdev(d, "no")), rc=0)
            c.result(f"{label}: rmvntdev", dev("rmvntdev", "-c", "-d", d), rc=0)
        boot()
        same_root_files(label, start, ("lp2",))

    # The next command after each kill of mkvntdev: lsvntdev; where the
    # kill left the file with a second link, also rmvntdev and mkvntque,
    # each of which works on the device (status 0) and leaves it whole or,
    # rmvntdev, gone.
    listing = ("lsvntdev", lambda: dev("lsvntdev", "-c", "-d", d), True)
    others = (("rmvntdev", lambda: dev("rmvntdev", "-c", "-d", d), False),
              ("mkvntque", lambda: bounded(make_queue("qk", d)), True))
    make_steps = steps(make_calls, d)
    for at in make_steps + [make_steps[-1] + 1]:
        second_link = at > 0 and make_calls[at - 1].startswith("linkat(")
        for name, after, stays in (listing,) + (others if second_link else ()):
            boot()
            killed, how = killed_at(make, make_calls, at)
            label = f"mkvntdev killed at {how}, then {name}"
            c.check(f"{label}: killed", killed, how)
            r, there = next_command(label, after)
            if second_link:
                c.result(f"{label}: the device taken", r, rc=0)
                c.equal(f"{label}: the device there", there, stays)
            elif name == "lsvntdev":
                c.equal(f"{label}: listed when there", r.rc == 0, there)
            if os.path.isdir(f"{QUEUES}/qk"):
                c.result(f"{label}: rmvntque", dev("rmvntque", "-c", "-q", "qk"), rc=0)
            if not there and name == "lsvntdev":
                # Nothing is left that mkvntdev refuses.
                boot()
                c.result(f"{label}: mkvntdev again", bounded(make), rc=0)
                there = True
            back_to_start(label, there)

    change_steps = steps(change_calls, d)
    for at in change_steps + [change_steps[-1] + 1]:
        c.result("mkvntdev for the cut", bounded(make), rc=0)
        killed, how = killed_at(change, change_calls, at)
        label = f"chvntdev killed at {how}"
        c.check(f"{label}: killed", killed, how)
        r, there = next_command(label, lambda: dev("lsvntdev", "-c", "-d", d))
        c.result(f"{label}: listed", r, rc=0)
        c.check(f"{label}: the definition old or new",
                there and read_text(f"{DEVICES}/{d}") in (old, new))
        back_to_start(label, there)

    remove_steps = steps(remove_calls, d)
    for at in remove_steps + [remove_steps[-1] + 1]:
        c.result("mkvntdev for the cut", bounded(make), rc=0)
        killed, how = killed_at(remove, remove_calls, at)
        label = f"rmvntdev killed at {how}"
        c.check(f"{label}: killed", killed, how)
        r, there = next_command(label, lambda: dev("lsvntdev", "-c", "-d", d))
        c.equal(f"{label}: listed when there", r.rc == 0, there)
        back_to_start(label, there)


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    with open(VICTIM, "w") as f:
        f.write("root's own file\n")
    os.chmod(VICTIM, 0o600)
    for d in ("dev1", "lp2"):
        c.result(f"mkvntdev {d}", bounded(mkdev(d)), rc=0)
    before = root_files(("dev1", "lp2"))
    if PART in ("all", "moves"):
        hidden_devices()
        unreadable_queues()
    if PART in ("all", "kills"):
        killed_rows()
    same_root_files("at the end", before, ("dev1", "lp2"))
    for d in ("dev1", "lp2"):
        c.result(f"rmvntdev {d}", dev("rmvntdev", "-c", "-d", d), rc=0)
    c.equal("no device at the end", os.listdir(DEVICES), [])
    c.equal("no boot entry at the end",
            [n for n in os.listdir(ENTRIES) if "corvane" in n], [])


try:
    main()
except Exception:
    traceback.print_exc()
    c.check("the test ran to its end", False)
c.report()
