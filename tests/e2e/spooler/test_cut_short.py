#!/usr/bin/env python3
"""Commands cut short between two steps, against a real spooler (argument:
lprng or bsd). Each row of the table kills one command at one step (an lpc
call, through a stand-in lpc that SIGKILLs the command that ran it, or a
system call, through strace's fault injection), then runs the commands a
user would run next and checks what they say and leave: the lists tell the
truth, and the next command that touches the device or queue finishes or
undoes what the cut left (the queue prints again, its printcap block and
definition file name one device, nothing is left that the commands refuse).

The stand-in lpc (bound over /usr/sbin/lpc for the test only) reads its
plan from /run/lpc-plans/kill: "<verb> before|after" kills the calling
command before or after the real lpc runs that verb, once (BSD's control
commands run as the spooler's account, which removes the plan and kills
root's command through the test's set-uid kill)."""
import os
import re
import shutil
import stat

from spooler_common import (ENV, KIND, PRINTCAP, RECORDS, ROOT_KILL, SPOOL, STANDIN_PLANS,
                            change_queue, cmd, command, install_lpc_standin, killed_at_call, known,
                            lpc, make_queue, named, prints, renamed_to, standin_tools,
                            start_spooler, switches, trace)
from e2e import BIN, Checker, read_text, run  # noqa: E402 (put on the path by spooler_common)
from tmuxdrive import Terminal  # noqa: E402

PLAN = f"{STANDIN_PLANS}/kill"
PUT_RIGHT = ("Queue {0} was left half changed or half removed by a command that was cut "
             "short; it was put in order.\n")
# What a user who cannot read the records is told of a queue left stopped.
SEEN_STOPPED = ('Queue {0} does not print its jobs or does not take new ones (see "lpc status '
                '{0}"). Its administrator may have stopped it, or a queue command that was cut '
                'short left it stopped: a queue command run by root then starts it again as it '
                'was.\n')
# That user.
USER = "plain"
c = Checker()
term = Terminal(f"cut-short-{KIND}")


def mkdev(d):
    return command("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0")


def block_device(queue):
    """The device the queue's printcap block names; None without a block."""
    text = read_text(PRINTCAP) or ""
    m = re.search(rf"# >>>>>>>>>>>> Start of entry for {queue} <<<<<<<<<<<<<\n(.|\n)*?"
                  rf"\t:lp=/dev/\.(\S+?):", text)
    return m.group(2) if m else None


def file_device(queue):
    m = re.search(r"^device_name=(.*)$", read_text(f"{SPOOL}/vir_queues/{queue}/.{queue}") or "",
                  re.M)
    return m.group(1) if m else None


def entry(device):
    return f"/etc/tmpfiles.d/corvane-{device}.conf"


# ---- the two ways to cut a command ------------------------------------------------------

# Test stand-in of lpc: kills the command that runs it at the planned call.
LPC_STANDIN = f"""#!/bin/sh
plan=$(cat {PLAN} 2>/dev/null)
if [ -n "$plan" ] && [ "${{plan% *}}" = "$1" ]; then
  rm -f {PLAN}
  if [ "${{plan#* }}" = after ]; then /run/lpc.real "$@"; fi
  {ROOT_KILL} -KILL $PPID
  exit 1
fi
exec /run/lpc.real "$@"
"""


def killed_at_lpc(command, verb, when):
    with open(PLAN, "w") as f:
        f.write(f"{verb} {when}\n")
    r = run(command, env=ENV)
    left = os.path.exists(PLAN)
    if left:
        os.unlink(PLAN)
    return r.rc != 0 and not left, f"lpc {verb} ({when})"


# ---- the table -------------------------------------------------------------------------

def queue_put_right(label, queue, device, r):
    """The queue whole and printing, its block and file naming device."""
    c.check(f"{label}: said", PUT_RIGHT.format(queue) in r.out + r.err, r)
    queue_whole(label, queue, device)


def queue_whole(label, queue, device):
    c.equal(f"{label}: switches", switches(queue), (True, True))
    c.equal(f"{label}: block and file", (block_device(queue), file_device(queue)),
            (device, device))
    c.check(f"{label}: no record left",
            not os.path.exists(f"{RECORDS}/{queue}"))
    c.check(f"{label}: prints", prints(queue, f"job after {label}\n"), lpc("status", queue))


def queue_gone(label, queue):
    c.equal(f"{label}: no block", block_device(queue), None)
    c.check(f"{label}: no directory", not os.path.exists(f"{SPOOL}/vir_queues/{queue}"))
    c.check(f"{label}: spooler forgot it", not known(queue), lpc("status", queue))


def device_whole(label, device):
    null = os.stat("/dev/null").st_rdev
    c.check(f"{label}: device file", os.path.exists(f"{SPOOL}/vir_devices/{device}"))
    c.check(f"{label}: boot entry", (read_text(entry(device)) or "").startswith("# Node"))
    st = os.lstat(f"/dev/.{device}")
    c.equal(f"{label}: node", (stat.S_ISCHR(st.st_mode), st.st_rdev), (True, null))


def device_gone(label, device):
    c.check(f"{label}: no device file", not os.path.exists(f"{SPOOL}/vir_devices/{device}"))
    c.check(f"{label}: no boot entry", not os.path.exists(entry(device)))


def run_row(label, cut, then):
    ok, how = cut()
    c.check(f"{label}: cut short ({how})", ok, how)
    then(f"{label} [{how}]")


def queue_rows():
    """mkvntque, chvntque and rmvntque cut at each step."""
    q = "cq"
    c.result("mkvntdev lp1", cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0"), rc=0)
    c.result("mkvntdev lp2", cmd("mkvntdev", "-c", "-d", "lp2", "-par", "-p", "/dev/lp0"), rc=0)
    # Traced the second time, when the store's folders are there as they
    # are for the cuts.
    for _ in range(2):
        make_calls = trace(make_queue(q))
        c.result("undo the traced mkvntque", cmd("rmvntque", "-c", "-q", q), rc=0)

    def then_make_again(label):
        r = run(make_queue(q), env=ENV)
        c.result(f"{label}: mkvntque again", r, rc=0)
        queue_whole(label, q, "lp1")
        c.result(f"{label}: rmvntque", cmd("rmvntque", "-c", "-q", q), rc=0)

    def then_listed(label):
        r = cmd("lsvntque", "-c", "-q", q)
        c.result(f"{label}: lsvntque", r, rc=0)
        c.check(f"{label}: listed", f"[ Information for queue {q} ]" in r.out, r)
        queue_whole(label, q, "lp1")
        c.result(f"{label}: rmvntque", cmd("rmvntque", "-c", "-q", q), rc=0)

    for label, cut, then in (
            ("mkvntque cut at its directory",
             lambda: killed_at_call(make_queue(q), make_calls, rf'^mkdir(at)?\(.*{named(f"{SPOOL}/vir_queues/{q}")}', True),
             then_make_again),
            ("mkvntque cut at its printcap rename",
             lambda: killed_at_call(make_queue(q), make_calls, renamed_to(PRINTCAP), False),
             then_make_again),
            ("mkvntque cut before its reread",
             lambda: killed_at_lpc(make_queue(q), "reread", "before"), then_listed),
    ):
        run_row(label, cut, then)

    # chvntque moves cq from lp1 to lp2; the next command puts the queue in
    # order: its blocks follow its definition file, its switches as before.
    c.result("mkvntque for the changes", run(make_queue(q), env=ENV), rc=0)
    change_calls = trace(change_queue(q, "lp2"))
    c.result("undo the traced change", run(change_queue(q, "lp1"), env=ENV), rc=0)

    def then_listed_on(device, said=True):
        def then(label):
            r = cmd("lsvntque", "-c", "-q", q)
            c.result(f"{label}: lsvntque", r, rc=0)
            if said:
                queue_put_right(label, q, device, r)
            else:
                queue_whole(label, q, device)
            # Back to lp1 for the next row.
            if device != "lp1":
                c.result(f"{label}: change back", run(change_queue(q, "lp1"), env=ENV), rc=0)
        return then

    def seen_stopped(stopped, then):
        """A user without root lists the queue first: told it is stopped
        where the cut left it so, told nothing of it otherwise."""
        def row(label):
            r = cmd("lsvntque", "-c", "-q", q, user=USER)
            c.result(f"{label}: a user's lsvntque", r, rc=0)
            c.equal(f"{label}: the user told it stopped", SEEN_STOPPED.format(q) in r.err,
                    stopped)
            then(label)
        return row

    def then_changed_again(label):
        r = run(change_queue(q, "lp2"), env=ENV)
        c.result(f"{label}: chvntque again", r, rc=0)
        queue_put_right(label, q, "lp2", r)
        c.result(f"{label}: change back", run(change_queue(q, "lp1"), env=ENV), rc=0)

    for label, cut, then in (
            ("chvntque cut at its record", lambda: killed_at_call(
                change_queue(q, "lp2"), change_calls, renamed_to(f"{RECORDS}/{q}"), False),
             seen_stopped(False, then_listed_on("lp1", said=False))),
            ("chvntque cut after lpc stop", lambda: killed_at_lpc(change_queue(q, "lp2"), "stop", "after"),
             seen_stopped(True, then_listed_on("lp1"))),
            ("chvntque cut after lpc stop, then chvntque", lambda: killed_at_lpc(
                change_queue(q, "lp2"), "stop", "after"), then_changed_again),
            ("chvntque cut after its printcap rename", lambda: killed_at_call(
                change_queue(q, "lp2"), change_calls, renamed_to(PRINTCAP), True),
             then_listed_on("lp1")),
            ("chvntque cut before lpc start", lambda: killed_at_lpc(
                change_queue(q, "lp2"), "start", "before"),
             seen_stopped(True, then_listed_on("lp2"))),
    ):
        run_row(label, cut, then)

    # rmvntque: the next command finishes a removal past its printcap step
    # and undoes one before it.
    remove_calls = trace(command("rmvntque", "-c", "-q", q))
    c.result("undo the traced rmvntque", run(make_queue(q), env=ENV), rc=0)

    def then_up_and_refused(label):
        r = run(make_queue(q), env=ENV)
        c.result(f"{label}: mkvntque of the name", r, rc=255)
        queue_put_right(label, q, "lp1", r)

    def then_removed_by(command):
        def then(label):
            r = cmd(*command)
            c.result(f"{label}: {command[0]}", r, rc=0 if command[0] == "rmvntque" else 255)
            if command[0] != "rmvntque":
                c.check(f"{label}: said", PUT_RIGHT.format(q) in r.out + r.err, r)
            queue_gone(label, q)
            c.result(f"{label}: made again", run(make_queue(q), env=ENV), rc=0)
        return then

    rm = command("rmvntque", "-c", "-q", q)
    for label, cut, then in (
            ("rmvntque cut after lpc down", lambda: killed_at_lpc(rm, "down", "after"),
             seen_stopped(True, then_up_and_refused)),
            ("rmvntque cut after lpc down, then rmvntque", lambda: killed_at_lpc(
                rm, "down", "after"), then_removed_by(("rmvntque", "-c", "-q", q))),
            ("rmvntque cut after its printcap rename", lambda: killed_at_call(
                rm, remove_calls, renamed_to(PRINTCAP), True),
             then_removed_by(("lsvntque", "-c", "-q", q))),
            ("rmvntque cut before its reread", lambda: killed_at_lpc(rm, "reread", "before"),
             then_removed_by(("lsvntque", "-c", "-q", q))),
            ("rmvntque cut at its queue directory", lambda: killed_at_call(
                rm, remove_calls, rf'^(rmdir|unlinkat)\(.*{named(f"{SPOOL}/vir_queues/{q}")}', False,
                within=f"{SPOOL}/vir_queues"),
             then_removed_by(("rmvntque", "-c", "-q", q))),
    ):
        run_row(label, cut, then)
    c.result("rmvntque at the end", cmd("rmvntque", "-c", "-q", q), rc=0)
    c.result("rmvntdev lp2 at the end", cmd("rmvntdev", "-c", "-d", "lp2"), rc=0)


def chvntque_page_row():
    """The change page of chvntque itself, cut between lpc stop and lpc
    start; the next chvntque finds the queue stopped by the cut, not by
    the administrator, and it prints again."""
    q = "cp"
    c.result("mkvntque cp", run(make_queue(q), env=ENV), rc=0)
    c.result("mkvntdev lp3", cmd("mkvntdev", "-c", "-d", "lp3", "-par", "-p", "/dev/lp0"), rc=0)
    with open(PLAN, "w") as f:
        f.write("stop after\n")
    s = term.start("chq", f"{BIN}/chvntque -C -NS", env=ENV)
    screen = s.wait_for("[ Choose a Queue to Change ]", seconds=60)
    s.line(re.search(r"(\d+)\) " + q, screen).group(1))
    screen = s.wait_for(f"[ Change the {q} queue ]", seconds=60)
    s.line(re.search(r"(\d+)\) Current Device", screen).group(1))
    screen = s.wait_for("[ Choose a Device ]", seconds=60)
    s.line(re.search(r"(\d+)\) lp3", screen).group(1))
    s.wait_for(f"[ Change the {q} queue ]", seconds=60)
    s.line("d")
    c.equal("change page cut after lpc stop: status", s.status(60), 128 + 9)
    c.check("change page cut after lpc stop: the plan was used", not os.path.exists(PLAN))
    c.equal("change page cut after lpc stop: queue stopped meanwhile", switches(q)[0], False)
    r = run(change_queue(q, "lp3"), env=ENV)
    c.result("change page cut after lpc stop: chvntque again", r, rc=0)
    queue_put_right("change page cut after lpc stop", q, "lp3", r)
    c.result("rmvntque cp", cmd("rmvntque", "-c", "-q", q), rc=0)
    c.result("rmvntdev lp3", cmd("rmvntdev", "-c", "-d", "lp3"), rc=0)


def device_rows():
    """mkvntdev and rmvntdev cut between their steps (every step of them and
    of chvntdev: test_device_moves.py)."""
    d = "cd"
    # Traced the second time, when the store's folders are there as they
    # are for the cuts, and without the node, as after a boot.
    for _ in range(2):
        if os.path.lexists(f"/dev/.{d}"):
            os.unlink(f"/dev/.{d}")
        make_calls = trace(mkdev(d))
        c.result("undo the traced mkvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)
    c.result("mkvntdev for the traced rmvntdev", run(mkdev(d), env=ENV), rc=0)
    remove_calls = trace(command("rmvntdev", "-c", "-d", d))
    rewritten = (f"The boot entry of device {d} was missing and was written again: "
                 f"{entry(d)}\n")

    def then_listed_and_made(label):
        # Not listed; nothing left that mkvntdev or rmvntdev refuses.
        r = cmd("lsvntdev", "-c", "-d", d)
        c.check(f"{label}: lsvntdev does not list it", r.rc != 0, r)
        device_gone(label, d)
        c.result(f"{label}: mkvntdev", run(mkdev(d), env=ENV), rc=0)
        device_whole(label, d)
        c.result(f"{label}: rmvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)
        device_gone(label, d)

    def then_made_again(label):
        c.result(f"{label}: mkvntdev again", run(mkdev(d), env=ENV), rc=0)
        device_whole(label, d)
        c.result(f"{label}: rmvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)

    def then_still_there(entry_written=False):
        def then(label):
            r = cmd("lsvntdev", "-c", "-d", d)
            c.result(f"{label}: lsvntdev", r, rc=0)
            c.equal(f"{label}: entry written again, said", rewritten in r.out + r.err,
                    entry_written)
            device_whole(label, d)
            c.result(f"{label}: rmvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)
            device_gone(label, d)
        return then

    def killed_making(pattern, after):
        # As after a boot: the node that rmvntdev leaves is gone.
        if os.path.lexists(f"/dev/.{d}"):
            os.unlink(f"/dev/.{d}")
        return killed_at_call(mkdev(d), make_calls, pattern, after)

    def killed_removing(pattern, after):
        if run(mkdev(d), env=ENV).rc != 0:
            return False, "mkvntdev before the cut failed"
        return killed_at_call(command("rmvntdev", "-c", "-d", d), remove_calls, pattern, after)

    device_file = rf'^unlink(at)?\(.*{named(f"{SPOOL}/vir_devices/{d}")}'
    entry_file = rf'^unlink(at)?\(.*{named(entry(d))}'
    for label, cut, then in (
            ("mkvntdev cut after its node",
             lambda: killed_making(rf'^mknod(at)?\(.*"/dev/\.{d}"', True), then_made_again),
            ("mkvntdev cut at its boot entry",
             lambda: killed_making(renamed_to(entry(d)), False), then_still_there(True)),
            ("mkvntdev cut after its boot entry",
             lambda: killed_making(renamed_to(entry(d)), True), then_still_there()),
            ("rmvntdev cut at its boot entry",
             lambda: killed_removing(entry_file, False), then_still_there()),
            ("rmvntdev cut at its device file",
             lambda: killed_removing(device_file, False), then_still_there(True)),
            ("rmvntdev cut after its device file",
             lambda: killed_removing(device_file, True), then_listed_and_made),
    ):
        run_row(label, cut, then)


def main():
    for tool in ("strace", "systemd-tmpfiles"):
        if not c.check(f"{tool} is installed", shutil.which(tool) is not None):
            c.report()
    start_spooler(c)
    if run(["id", USER]).rc != 0:
        c.result(f"user {USER} added", run(["useradd", "-M", USER]), rc=0)
    before = read_text(PRINTCAP)
    standin_tools()
    install_lpc_standin(LPC_STANDIN)
    device_rows()
    queue_rows()
    chvntque_page_row()
    c.result("rmvntdev lp1 at the end", cmd("rmvntdev", "-c", "-d", "lp1"), rc=0)
    c.equal("printcap at the end", read_text(PRINTCAP), before)
    c.equal("no queue directory at the end", os.listdir(f"{SPOOL}/vir_queues"), [])
    c.equal("no device at the end", os.listdir(f"{SPOOL}/vir_devices"), [])
    c.equal("no boot entry at the end",
            [n for n in os.listdir("/etc/tmpfiles.d") if n.startswith("corvane-")], [])


try:
    main()
finally:
    term.close()
c.report()
