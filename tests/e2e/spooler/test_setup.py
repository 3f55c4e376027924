#!/usr/bin/env python3
"""The spooler set-up as a host lives with it, against a real spooler
(argument: lprng or bsd):

- a reboot takes the device nodes away (the sandbox's /dev is a tmpfs of
  its own): the boot step run as the host runs it (systemd-tmpfiles
  --create on the device's entry) makes the node again as mkvntdev made
  it, and chvntdev's Done, lsvntdev and mkvntque make a missing node again
  and say so; a user who may not make it is told it is missing;
- a printcap entry edited by hand (a marker line gone): rmvntque, and the
  "Remove a queue" page, refuse with message 536 and 555 and leave the
  printcap byte for byte, the queue's files and the queue printing;
  mkvntque of the name adds no second entry;
- a queue change that fails, whichever key leaves the error page, leaves
  the printcap, the queue file and the queue's switches as they were, and
  the queue is printing again before the error page shows;
- a device whose boot entry cannot be written is not made; a BOOTP entry
  that fails keeps its form; rmvntdev takes the boot entry away;
- printcap blocks an administrator copied (twice, copied and renamed),
  pasted into another queue's block or converted to DOS line ends: rmvntque
  and chvntque (command, forms and the change page) refuse with message
  536 and leave every byte, the other queue listed and known; a block
  pasted whole into another is removed on its own;
- a queue directory that cannot go (read-only): rmvntque refuses before
  anything changes;
- a device and queue made by a member of the commands' group: root's
  files, node and boot entry, which the boot step still reads once the
  member and the member's group are gone;
- a node made again as its boot entry says (an administrator's mode and
  group), kept by a change; a node of another number in a new device's
  place refused; mkvntdev of a device whose node is gone makes it again
  before it refuses the duplicate."""
import grp
import os
import re
import shutil
import stat
import subprocess

from spooler_common import (DASH, ENV, FORMS, KIND, PRINTCAP, SPOOL, block_of, cmd, lpc, marker,
                            prints, raw, start_spooler, switches)
from e2e import BIN, Checker, read_text, run  # noqa: E402 (put on the path by spooler_common)
from tmuxdrive import Terminal  # noqa: E402

REMADE = "The device node /dev/.{0} of device {0} was missing and was made again.\n"
REFUSED = re.compile(r"Error during modification of: /etc/printcap\n(.|\n)*"
                     r"Queue (\w+) was not removed successfully\.\n")
DOS = ("ERROR: /etc/printcap has DOS line ends (a carriage return before each line feed); "
       "printcap lines must end in a line feed alone.\n")
MISSING = "ERROR: The device node /dev/.{0} of device {0} is missing and could not be made.\n"
c = Checker()
term = Terminal(f"spooler-setup-{KIND}")


def page(name, command):
    return term.start(name, f"{BIN}/{command} -C -NS", env=ENV)


def node(device):
    """(kind, mode, owner, group, device number) of the node; None when gone."""
    try:
        st = os.lstat(f"/dev/.{device}")
    except FileNotFoundError:
        return None
    return (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid, st.st_rdev)


def reboot(device):
    """What a reboot does to the device's node."""
    if os.path.lexists(f"/dev/.{device}"):
        os.unlink(f"/dev/.{device}")


def answer(s):
    """Answers the pages that wait for any key (a message, the start-up
    pause after messages); the page with a prompt that follows."""
    for _ in range(10):
        screen = s.wait_until(lambda t: "Press Return" in t or "Press Any Key" in t or
                              "Choice:" in t, seconds=60)
        if "Press Return" not in screen and "Press Any Key" not in screen:
            return screen
        s.keys("x")
        s.wait_until(lambda t: t != screen, seconds=60)
    return s.screen()


def numbered(screen, label):
    """The number a page shows before the label."""
    m = re.search(r"(\d+)\) " + re.escape(label), screen)
    return m.group(1) if m else "?"


def without_marker(text, which, queue):
    return text.replace(marker(which, queue), "", 1)


# ---- 1. nodes after a reboot -----------------------------------------------------

def boot_nodes():
    r = cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0")
    c.result("mkvntdev lp1", r, rc=0)
    made = node("lp1")
    null = os.stat("/dev/null").st_rdev
    c.equal("node as mkvntdev makes it", made, (stat.S_IFCHR, 0o666, 0, 0, null))
    entry = "/etc/tmpfiles.d/corvane-lp1.conf"
    c.equal("boot entry", (read_text(entry) or "").splitlines()[1:],
            [f"c /dev/.lp1 0666 root root - {os.major(null)}:{os.minor(null)}"])
    r = cmd("mkvntque", "-c", "-q", "q1", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")
    c.result("mkvntque q1", r, rc=0)

    reboot("lp1")
    r = run(["systemd-tmpfiles", "--create", entry])
    c.result("boot step", r, rc=0)
    c.equal("boot step: the node as mkvntdev made it", node("lp1"), made)
    c.check("boot step: the queue prints", prints("q1", "job after the boot step\n"),
            lpc("status", "q1"))

    # chvntdev's Done as the repair: the device list already makes the node
    # again and says so.
    reboot("lp1")
    s = page("chd", "chvntdev")
    screen = s.wait_until(lambda t: "Press Any Key" in t, seconds=60)
    c.check("chvntdev: the node made again is said", REMADE.format("lp1").strip() in screen,
            screen)
    screen = answer(s)
    c.check("chvntdev: the list", "[ Choose a Device to Change ]" in screen, screen)
    s.line(numbered(screen, "lp1"))
    screen = s.wait_for("[ Change the lp1 Device ]", seconds=60)
    s.line("d")
    screen = s.wait_for("Press Return", seconds=60)
    c.check("chvntdev: Done", "Device lp1 was changed successfully." in screen, screen)
    s.keys("x")
    s.wait_for("[ Choose a Device to Change ]", seconds=60)
    s.line("e")
    c.equal("chvntdev: status", s.status(60), 0)
    c.equal("chvntdev: the node as mkvntdev made it", node("lp1"), made)
    c.check("chvntdev: the queue prints", prints("q1", "job after chvntdev\n"),
            lpc("status", "q1"))

    # The command forms that list or use the device.
    for name, args, out in (
            ("lsvntdev -c -d lp1", ["lsvntdev", "-c", "-d", "lp1"], "[ Information for device lp1 ]"),
            ("mkvntque on lp1", ["mkvntque", "-c", "-q", "q2", "-d", "lp1", "-p", "hlaser.b",
                                 "-s", "passthru"], None)):
        reboot("lp1")
        r = cmd(*args)
        c.result(name, r, rc=0)
        c.check(f"{name}: says so", REMADE.format("lp1") in r.out + r.err, r)
        if out:
            c.check(f"{name}: lists the device", out in r.out, r.out)
        c.equal(f"{name}: the node as mkvntdev made it", node("lp1"), made)
    c.check("the queue made on the node made again prints", prints("q2", "job through q2\n"),
            lpc("status", "q2"))
    c.result("q2 goes", cmd("rmvntque", "-q", "q2"), rc=0)

    # A user who may not make the node is told it is missing.
    run(["useradd", "-M", "plainuser"])
    reboot("lp1")
    r = cmd("lsvntdev", "-c", "-d", "lp1", user="plainuser")
    c.result("lsvntdev as a plain user", r, rc=0)
    c.check("lsvntdev as a plain user: says the node is missing",
            MISSING.format("lp1") in r.out + r.err, r)
    c.equal("lsvntdev as a plain user: no node", node("lp1"), None)
    c.result("lsvntdev as root", cmd("lsvntdev", "-c", "-d", "lp1"), rc=0)
    c.equal("lsvntdev as root: the node", node("lp1"), made)


# ---- 2. removal of a queue whose entry was edited by hand ------------------------------

def refused_removal(label, edited, kept):
    """The queue he1 and the printcap as they were before the removal."""
    c.equal(f"{label}: printcap byte for byte", read_text(PRINTCAP), edited)
    c.equal(f"{label}: queue file kept", read_text(f"{SPOOL}/vir_queues/he1/.he1"), kept)
    c.equal(f"{label}: queue enabled", switches("he1"), (True, True))
    c.check(f"{label}: queue prints", prints("he1", f"job after {label}\n"),
            lpc("status", "he1"))


def hand_edited_removal():
    r = cmd("mkvntque", "-c", "-q", "he1", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")
    c.result("mkvntque he1", r, rc=0)
    whole = read_text(PRINTCAP)
    kept = read_text(f"{SPOOL}/vir_queues/he1/.he1")
    for which in ("Start", "End"):
        label = f"{which} marker gone"
        edited = without_marker(whole, which, "he1")
        with open(PRINTCAP, "w") as f:
            f.write(edited)
        r = cmd("rmvntque", "-q", "he1")
        c.result(f"{label}: rmvntque", r, rc=255)
        c.check(f"{label}: messages 536 and 555", re.search(
            r"Error during modification of: /etc/printcap\n(.|\n)*"
            r"Queue he1 was not removed successfully\.\n", r.err), r.err)
        c.check(f"{label}: no success", "was removed successfully" not in r.err, r.err)
        refused_removal(f"{label}, rmvntque", edited, kept)
        r = cmd("mkvntque", "-c", "-q", "he1", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")
        c.result(f"{label}: mkvntque of the name", r, rc=255)
        c.equal(f"{label}: no second entry", read_text(PRINTCAP), edited)

    # The "Remove a queue" page of the menus; its error page is left with OK.
    s = page("rmpage", "vntprt")
    screen = s.wait_for("Choice:", seconds=60)
    s.line(numbered(screen, "Remove a queue"))
    screen = s.wait_for("[ Choose a Queue to Remove ]", seconds=60)
    s.line(numbered(screen, "he1"))
    s.wait_for("Remove queue: he1?", seconds=60)
    s.line("y")
    screen = s.wait_for("[o] OK", seconds=60)
    c.check("Remove a queue page: message 536",
            "Error during modification of: /etc/printcap" in screen, screen)
    s.line("o")
    screen = s.wait_for("Press Return", seconds=60)
    c.check("Remove a queue page: message 555", "Queue he1 was not removed successfully." in
            screen, screen)
    s.keys("x")
    s.wait_for("[ Choose a Queue to Remove ]", seconds=60)
    s.line("e")
    c.equal("Remove a queue page: status", s.status(60), 0)
    refused_removal("Remove a queue page", edited, kept)

    with open(PRINTCAP, "w") as f:
        f.write(whole)
    return whole, kept


# ---- 3. queue changes that fail -----------------------------------------------------------

def failed_changes(whole, kept):
    c.result("mkvntdev lp2", cmd("mkvntdev", "-c", "-d", "lp2", "-par", "-p", "/dev/lp0"), rc=0)
    edited = without_marker(whole, "End", "he1")
    cases = [
        # (what, printcap text, /etc read-only, printing stopped before,
        # lines typed on the error page)
        ("marker gone, OK", edited, False, False, ["o"]),
        ("marker gone, Exit", edited, False, False, ["e"]),
        ("marker gone, Enter then Exit", edited, False, False, ["", "e"]),
        ("read-only /etc, Exit", whole, True, False, ["e"]),
        ("read-only /etc, stopped queue, Exit", whole, True, True, ["e"]),
    ]
    for what, text, read_only, stopped, keys in cases:
        with open(PRINTCAP, "w") as f:
            f.write(text)
        lpc("stop" if stopped else "start", "he1")
        before = switches("he1")
        s = page("chq", "chvntque")
        screen = s.wait_for("[ Choose a Queue to Change ]", seconds=60)
        s.line(numbered(screen, "he1"))
        screen = s.wait_for("[ Change the he1 queue ]", seconds=60)
        s.line(numbered(screen, "Current Device"))
        screen = s.wait_for("[ Choose a Device ]", seconds=60)
        s.line(numbered(screen, "lp2"))
        s.wait_for("[ Change the he1 queue ]", seconds=60)
        if read_only:
            run(["mount", "--bind", "/etc", "/etc"])
            run(["mount", "-o", "remount,bind,ro", "/etc"])
        s.line("d")
        screen = s.wait_for("[o] OK", seconds=60)
        if read_only:
            run(["umount", "/etc"])
            c.check(f"{what}: the error names printcap", "/etc/printcap" in screen, screen)
        else:
            c.check(f"{what}: message 536", "Error during modification of: /etc/printcap" in
                    screen, screen)
        # While the error page waits, the queue is as it was.
        c.equal(f"{what}: switches while the error page shows", switches("he1"), before)
        for line in keys:
            s.bell()
            s.line(line)
            if line == "":
                c.check(f"{what}: Enter alone rings the bell", s.bell(60))
        if keys[-1] == "e":
            c.equal(f"{what}: status", s.status(60), 0)
        else:
            s.wait_for("Changing queue he1 was unsuccessful.", seconds=60)
        c.equal(f"{what}: printcap byte for byte", raw(PRINTCAP), text)
        c.equal(f"{what}: queue file", read_text(f"{SPOOL}/vir_queues/he1/.he1"), kept)
        c.equal(f"{what}: switches", switches("he1"), before)
        s.tmux("kill-session", "-t", "chq", check=False)
    lpc("start", "he1")
    with open(PRINTCAP, "w") as f:
        f.write(whole)
    c.check("he1 prints after the failed changes", prints("he1", "job after the changes\n"),
            lpc("status", "he1"))


# ---- 4. blocks copied, pasted or converted by an administrator ----------------------------

def forms(*args):
    return run([FORMS, *args], env=ENV)


def change_device_page(queue, device):
    """chvntque's change page: the queue's device changed, then Done; the
    session and the screen that follows Done."""
    s = page("chq", "chvntque")
    screen = s.wait_for("[ Choose a Queue to Change ]", seconds=60)
    s.line(numbered(screen, queue))
    screen = s.wait_for(f"[ Change the {queue} queue ]", seconds=60)
    s.line(numbered(screen, "Current Device"))
    screen = s.wait_for("[ Choose a Device ]", seconds=60)
    s.line(numbered(screen, device))
    s.wait_for(f"[ Change the {queue} queue ]", seconds=60)
    s.line("d")
    return s, s.wait_until(lambda t: "[o] OK" in t or "Press Return" in t, seconds=60)


def damaged_blocks():
    for q in ("ha", "hb"):
        r = cmd("mkvntque", "-c", "-q", q, "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")
        c.result(f"mkvntque {q}", r, rc=0)
    whole = read_text(PRINTCAP)
    a, b = block_of(whole, "ha"), block_of(whole, "hb")
    base = whole.replace(a, "").replace(b, "")
    head_a, tail_a = a[:a.index(marker("End", "ha"))], a[a.index(marker("End", "ha")):]
    copy = a.replace("ha:\\\n", "hacopy:\\\n").replace("/vir_queues/ha:", "/vir_queues/hacopy:")
    files = {q: read_text(f"{SPOOL}/vir_queues/{q}/.{q}") for q in ("ha", "hb")}
    cases = [
        # (what, printcap text, DOS line ends)
        ("ha's block twice", base + a + a + b, False),
        ("ha's block copied and renamed hacopy", base + a + copy + b, False),
        ("hb's block pasted inside ha's", base + head_a + b + tail_a, False),
        ("ha's End marker moved below hb's block", base + head_a + DASH + b + marker("End", "ha"),
         False),
        ("DOS line ends", whole.replace("\n", "\r\n"), True),
    ]
    for what, text, dos in cases:
        with open(PRINTCAP, "w") as f:
            f.write(text)
        r = cmd("rmvntque", "-c", "-q", "ha")
        c.result(f"{what}: rmvntque ha", r, rc=255)
        m = REFUSED.search(r.err)
        c.check(f"{what}: messages 536 and 555", m is not None and m.group(2) == "ha", r.err)
        c.equal(f"{what}: the reason named", DOS in r.err, dos)
        r = forms("change", "queue", "ha", "device_name=lp2")
        # A spooler that cannot read the DOS printcap does not offer ha.
        if not (dos and r.rc == 3):
            c.result(f"{what}: chvntque ha (forms)", r, rc=255)
            c.check(f"{what}: chvntque says 536", "Error during modification of: /etc/printcap"
                    in r.err and "Changing queue ha was unsuccessful." in r.err, r.err)
            c.equal(f"{what}: chvntque names the reason", DOS in r.err, dos)
        c.equal(f"{what}: printcap byte for byte", raw(PRINTCAP), text)
        for q in ("ha", "hb"):
            c.equal(f"{what}: {q}'s file kept", read_text(f"{SPOOL}/vir_queues/{q}/.{q}"), files[q])
        if dos:
            continue
        r = cmd("lsvntque", "-c", "-q", "hb")
        c.result(f"{what}: lsvntque hb", r, rc=0)
        c.check(f"{what}: hb listed", "[ Information for queue hb ]" in r.out, r.out + r.err)
        c.check(f"{what}: spooler knows hb", switches("hb") is not None, lpc("status", "hb"))

    # The change page: refused with 536, the printcap as it was.
    text = cases[1][1]
    with open(PRINTCAP, "w") as f:
        f.write(text)
    s, screen = change_device_page("ha", "lp2")
    c.check("copied block, change page: message 536",
            "Error during modification of: /etc/printcap" in screen, screen)
    s.line("e")
    c.equal("copied block, change page: status", s.status(60), 0)
    c.equal("copied block, change page: printcap byte for byte", read_text(PRINTCAP), text)
    s.tmux("kill-session", "-t", "chq", check=False)

    # hb's block pasted whole into ha's is hb's own: it goes alone, and ha's
    # block is whole again.
    with open(PRINTCAP, "w") as f:
        f.write(base + head_a + b + tail_a)
    c.result("pasted block: rmvntque hb", cmd("rmvntque", "-c", "-q", "hb"), rc=0)
    c.equal("pasted block: ha's block left whole", read_text(PRINTCAP), base + a)
    c.result("pasted block: rmvntque ha", cmd("rmvntque", "-c", "-q", "ha"), rc=0)
    c.equal("pasted block: printcap at the end", read_text(PRINTCAP), base)


# ---- 5. a removal that cannot finish ----------------------------------------------------------

def unremovable_directory():
    r = cmd("mkvntque", "-c", "-q", "f6", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")
    c.result("mkvntque f6", r, rc=0)
    d = f"{SPOOL}/vir_queues/f6"
    printcap, kept = read_text(PRINTCAP), read_text(f"{d}/.f6")
    for m in (["mount", "--bind", d, d], ["mount", "-o", "remount,bind,ro", d]):
        c.result(" ".join(m[:3]), run(m), rc=0)
    r = cmd("rmvntque", "-c", "-q", "f6")
    run(["umount", d])
    c.result("read-only queue directory: rmvntque", r, rc=255)
    c.check("read-only queue directory: messages",
            f"Cannot unlink file {d}.\n" in r.err and
            "Queue f6 was not removed successfully.\n" in r.err and
            "removed successfully.\n" not in r.err.replace("not removed", ""), r.err)
    c.equal("read-only queue directory: printcap byte for byte", read_text(PRINTCAP), printcap)
    c.equal("read-only queue directory: queue file", read_text(f"{d}/.f6"), kept)
    c.equal("read-only queue directory: queue enabled", switches("f6"), (True, True))
    c.check("read-only queue directory: queue prints", prints("f6", "job after the refusal\n"),
            lpc("status", "f6"))
    c.result("rmvntque f6 once the directory can go", cmd("rmvntque", "-c", "-q", "f6"), rc=0)


# ---- 6. devices made by a member of the commands' group -----------------------------------

def member_devices():
    for argv in (["groupadd", "h2staff"], ["groupadd", "-f", "corvadm"],
                 ["useradd", "-M", "-g", "h2staff", "-G", "corvadm", "member"]):
        c.result(" ".join(argv), run(argv), rc=0)
    # Members of corvadm are privileged for the device and queue commands.
    launcher = os.stat(f"{BIN}/vntprt")
    os.chown(f"{BIN}/vntprt", 0, grp.getgrnam("corvadm").gr_gid)
    as_member = ["setpriv", "--reuid=member", "--regid=h2staff", "--init-groups", "--"]
    r = run(as_member + [f"{BIN}/mkvntdev", "-NS", "-c", "-d", "staffdev", "-par", "-p",
                         "/dev/lp0"], env=ENV)
    c.result("member: mkvntdev", r, rc=0)
    r = run(as_member + [f"{BIN}/mkvntque", "-NS", "-c", "-q", "staffq", "-d", "staffdev", "-p",
                         "hlaser.b", "-s", "passthru"], env=ENV)
    c.result("member: mkvntque", r, rc=0)
    os.chown(f"{BIN}/vntprt", launcher.st_uid, launcher.st_gid)
    null = os.stat("/dev/null").st_rdev
    made = node("staffdev")
    c.equal("member: the node is root's", made, (stat.S_IFCHR, 0o666, 0, 0, null))
    entry = "/etc/tmpfiles.d/corvane-staffdev.conf"
    c.equal("member: the boot entry names root", (read_text(entry) or "").splitlines()[1:],
            [f"c /dev/.staffdev 0666 root root - {os.major(null)}:{os.minor(null)}"])
    for path in (entry, f"{SPOOL}/vir_devices/staffdev", f"{SPOOL}/vir_queues/staffq/.staffq"):
        st = os.stat(path)
        c.equal(f"member: {path} is root's", (st.st_uid, st.st_gid), (0, 0))

    # The member and the member's group go; then a reboot.
    for argv in (["userdel", "member"], ["groupdel", "h2staff"]):
        c.result(" ".join(argv), run(argv), rc=0)
    reboot("staffdev")
    r = run(["systemd-tmpfiles", "--create", entry])
    c.result("member gone: boot step", r, rc=0)
    c.equal("member gone: the node as it was made", node("staffdev"), made)
    c.check("member gone: the queue prints", prints("staffq", "job after the member left\n"),
            lpc("status", "staffq"))
    c.result("rmvntque staffq", cmd("rmvntque", "-c", "-q", "staffq"), rc=0)
    c.result("rmvntdev staffdev", cmd("rmvntdev", "-c", "-d", "staffdev"), rc=0)


# ---- 7. nodes made again, and nodes that are not the device's -------------------------------

def remade_nodes():
    entry = "/etc/tmpfiles.d/corvane-lp1.conf"
    null = os.stat("/dev/null").st_rdev
    lp = grp.getgrnam("lp").gr_gid
    original = read_text(entry)
    # The administrator's mode and group for lp1's node, in its entry.
    with open(entry, "w") as f:
        f.write(original.replace(" 0666 root root ", " 0660 root lp "))
    reboot("lp1")
    r = cmd("lsvntdev", "-c", "-d", "lp1")
    c.result("remade node: lsvntdev", r, rc=0)
    c.check("remade node: said", REMADE.format("lp1") in r.out + r.err, r)
    c.equal("remade node: as its entry says", node("lp1"), (stat.S_IFCHR, 0o660, 0, lp, null))
    r = forms("change", "device", "lp1", "bpp_device=no")
    c.result("remade node: chvntdev", r, rc=0)
    c.check("remade node: the entry keeps the mode and group",
            " 0660 root lp " in (read_text(entry) or ""), read_text(entry))
    c.equal("remade node: the node keeps them", node("lp1"), (stat.S_IFCHR, 0o660, 0, lp, null))
    with open(entry, "w") as f:
        f.write(original)
    os.chmod("/dev/.lp1", 0o666)
    os.chown("/dev/.lp1", 0, 0)

    # mkvntdev of a device whose node a reboot took: the node comes back,
    # then the duplicate is refused.
    reboot("lp1")
    r = cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0")
    c.result("mkvntdev again", r, rc=255)
    c.check("mkvntdev again: node made again, then refused",
            re.search(re.escape(REMADE.format("lp1")) + r"(.|\n)*Device lp1 already exists",
                      r.out + r.err) is not None, r)
    c.equal("mkvntdev again: the node", node("lp1"), (stat.S_IFCHR, 0o666, 0, 0, null))

    # Another device's node in a new device's place is not taken.
    os.mknod("/dev/.fdev", stat.S_IFCHR | 0o600, os.makedev(1, 5))
    r = cmd("mkvntdev", "-c", "-d", "fdev", "-par", "-p", "/dev/lp0")
    c.result("foreign node: mkvntdev", r, rc=255)
    c.check("foreign node: refused", "Path exists: /dev/.fdev" in r.err and
            "Device fdev was not installed successfully." in r.err, r.err)
    c.equal("foreign node: left as it was", node("fdev"),
            (stat.S_IFCHR, 0o600, 0, 0, os.makedev(1, 5)))
    c.check("foreign node: no device, no entry",
            not os.path.exists(f"{SPOOL}/vir_devices/fdev") and
            not os.path.exists("/etc/tmpfiles.d/corvane-fdev.conf"))
    os.unlink("/dev/.fdev")


# ---- 8. the other make paths -------------------------------------------------------------

def other_paths():
    # No place for the boot entry: the device is not made, nothing stays.
    # A read-only file system over the folder (made first where a host has
    # none): the host's own folder stays where it is, whatever the overlay
    # under /etc allows.
    os.makedirs("/etc/tmpfiles.d", exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "ro", "tmpfs", "/etc/tmpfiles.d"], check=True)
    r = cmd("mkvntdev", "-c", "-d", "lp5", "-par", "-p", "/dev/lp0")
    c.result("mkvntdev without a place for the entry", r, rc=255)
    c.check("mkvntdev without a place for the entry: message",
            "Device lp5 was not installed successfully." in r.err and
            "installed successfully.\n" not in r.err.replace("not installed", ""), r.err)
    c.check("no device file", not os.path.exists(f"{SPOOL}/vir_devices/lp5"))
    c.equal("no node", node("lp5"), None)
    subprocess.run(["umount", "/etc/tmpfiles.d"], check=True)

    # A BOOTP entry that fails keeps its form, as a failed creation does.
    with open("/etc/hosts", "a") as f:
        f.write("10.1.2.3 printer1\n")
    with open("/etc/bootptab", "w") as f:
        f.write("printer1:ht=ethernet:ha=08005a0c1234:ip=10.1.2.3:\n")
    table = read_text("/etc/bootptab")
    s = page("bootp", "mkbootp")
    s.wait_for("Enter the host name of the Halvern print server.:", seconds=60)
    s.line("printer1")
    s.wait_for("Hardware address:", seconds=60)
    s.line("0800deadbeef")
    s.wait_for("Gateway address:", seconds=60)
    s.line("10.0.0.1")
    s.wait_for("[ Add a BOOTP entry ]", seconds=60)
    s.line("a")
    screen = s.wait_for("Press Return", seconds=60)
    c.check("BOOTP duplicate: message", "Hostname printer1 is already in bootptab" in screen,
            screen)
    s.keys("x")
    screen = s.wait_for("[ Add a BOOTP entry ]", seconds=60)
    c.check("BOOTP duplicate: the form with its values", "0800deadbeef" in screen, screen)
    s.line("e")
    c.equal("BOOTP duplicate: Exit", s.status(60), 0)
    c.equal("BOOTP duplicate: bootptab", read_text("/etc/bootptab"), table)

    # The boot entry goes with the device; the node stays until the boot.
    c.result("rmvntque he1", cmd("rmvntque", "-q", "he1"), rc=0)
    c.result("rmvntque q1", cmd("rmvntque", "-q", "q1"), rc=0)
    for device in ("lp1", "lp2"):
        c.result(f"rmvntdev {device}", cmd("rmvntdev", "-d", device), rc=0)
        c.check(f"{device}: boot entry gone",
                not os.path.exists(f"/etc/tmpfiles.d/corvane-{device}.conf"))
        c.check(f"{device}: node stays", node(device) is not None)


def main():
    if not c.check("systemd-tmpfiles is installed", shutil.which("systemd-tmpfiles") is not None):
        c.report()
    start_spooler(c)
    before = read_text(PRINTCAP)
    boot_nodes()
    whole, kept = hand_edited_removal()
    failed_changes(whole, kept)
    damaged_blocks()
    unremovable_directory()
    member_devices()
    remade_nodes()
    other_paths()
    c.equal("printcap at the end", read_text(PRINTCAP), before)


try:
    main()
finally:
    term.close()
c.report()
