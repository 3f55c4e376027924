#!/usr/bin/env python3
"""What the spooler's account (LPRng: daemon, BSD lpd: lp) and ordinary
users control stays outside input to root's commands, against a real
spooler (argument: lprng or bsd):

- a link put in a queue directory's place by the spooler's account, while
  root's rmvntque runs lpc reread (through a stand-in lpc that tries the
  swap then): the folder of queues is root's, so the account cannot, and
  the removal completes with the folder the link would name untouched;
- the spooler's account can neither put a queue directory of its own
  (a link to a folder holding a record of the kind earlier releases kept
  there) beside the queues nor put a record where root reads them;
- a FIFO or a link to /dev/zero as a queue's definition file (put there by
  the spooler's account) or as its record: every command ends within its
  bound, says what it refuses (rmvntdev keeps every device the queue may
  use), and the queue can be removed; a device's boot entry that is no
  file, or lies in the account's folder, is named by every command on it;
- records with values the commands never write are set aside, the queue
  left printing; a change record left alone by a change cut short, its
  definition file gone, makes mkvntque name rmvntque, which clears it;
  what a killed record write leaves goes with the next command on the
  queue;
- an ordinary user holding an flock on the spool root, /etc/printcap and a
  boot entry stops no command, and cannot open root's locks;
- a printcap kept 0600 and given to the spooler's account keeps its mode
  and owner through every change.

The stand-in lpc (bound over /usr/sbin/lpc for the test only) reads its
plan from /run/lpc-plans/plan once: "kill VERB after" kills the calling
command after the real lpc ran VERB; "swap VERB QUEUE TARGET" has the
spooler's account try to put a link to TARGET in the place of QUEUE's
directory before the real lpc runs VERB, and leaves the status of its try
in /run/lpc-plans/swapped."""
import os
import shutil
import stat
import subprocess

from spooler_common import (FORMS, KIND, PRINTCAP, QUEUES, RECORDS, ROOT_KILL, SPOOL,
                            STANDIN_PLANS, call_at, change_queue, command, install_lpc_standin,
                            killed_at_call, known, lpc, make_queue, prints, renamed_to,
                            standin_tools, start_spooler, switches, trace)
from spooler_common import bounded as spooler_bounded
from e2e import Checker, read_text, run, wait_until  # noqa: E402 (on the path now)

ACCOUNT = "lp" if KIND == "bsd" else "daemon"
STATE = "/var/lib/corvane"
PLAN = f"{STANDIN_PLANS}/plan"
SWAPPED = f"{STANDIN_PLANS}/swapped"
# How long a command may take before it counts as waiting for something it
# must not wait for (what it could wait for is held for ten minutes).
BOUND = 120
BAD_FILE = "{0} is not a file as the commands write it"
BAD_RECORD = f"{RECORDS}/{{0}} is not a record as the commands write it"
NO_DEFINITION = "ERROR: Queue {0} was left half changed by a command that was cut short, and its " \
                "definition file cannot be read, so the change cannot be undone; " \
                "rmvntque -c -q {0} removes what is left of the queue."
c = Checker()


def bounded(argv, user=None):
    return spooler_bounded(argv, BOUND, user)


def cmd(name, *args):
    return bounded(command(name, *args))


def mkque(q, d="lp1"):
    return bounded(make_queue(q, d))


def change(q, d):
    return bounded(change_queue(q, d))


def as_account(script):
    """A shell script run as the spooler's account."""
    return run(["sh", "-c", script], user=ACCOUNT)


def said(r, text):
    return text in r.out + r.err


def change_device(d, value):
    """chvntdev's change of the device's bidirectional switch, through the
    engine's change page as chvntdev runs it."""
    return [FORMS, "change", "device", d, f"bpp_device={value}"]


def queue_gone(label, q):
    c.check(f"{label}: no directory", not os.path.lexists(f"{QUEUES}/{q}"))
    c.check(f"{label}: no record", not os.path.lexists(f"{RECORDS}/{q}"))
    c.check(f"{label}: no block", f"Start of entry for {q} " not in read_text(PRINTCAP))


def listing(folder):
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else None


# ---- the stand-in lpc --------------------------------------------------------------------

# Test stand-in of lpc: carries out the plan in PLAN once, then is lpc.
LPC_STANDIN = f"""#!/bin/sh
plan=$(cat {PLAN} 2>/dev/null)
[ -n "$plan" ] || exec /run/lpc.real "$@"
set -f
set -- $plan -- "$@"
what=$1 verb=$2
shift 2
case "$what" in
  kill) when=$1; shift ;;
  swap) queue=$1 target=$2; shift 2 ;;
esac
shift
if [ "$verb" = "$1" ]; then
  rm -f {PLAN}
  if [ "$what" = swap ]; then
    setpriv --reuid={ACCOUNT} --regid={ACCOUNT} --init-groups -- \\
      sh -c 'mv "$1/$2" "$1/.$2.moved" && ln -s "$3" "$1/$2"' sh {QUEUES} "$queue" "$target"
    echo $? > {SWAPPED}
  elif [ "$when" = after ]; then
    /run/lpc.real "$@"
    {ROOT_KILL} -KILL $PPID
    exit 1
  fi
fi
exec /run/lpc.real "$@"
"""


def plan(text):
    with open(PLAN, "w") as f:
        f.write(text + "\n")


# ---- 1. a link in the place of a queue directory ---------------------------------------------

def swapped_directory():
    os.makedirs("/etc/victim", exist_ok=True)
    for name in ("keep", ".sw"):
        with open(f"/etc/victim/{name}", "w") as f:
            f.write("root's own file\n")
    victim = listing("/etc/victim")
    c.result("mkvntque sw", mkque("sw"), rc=0)
    plan("swap reread sw /etc/victim")
    r = cmd("rmvntque", "-c", "-q", "sw")
    c.check("swap at removal: the plan was used", not os.path.exists(PLAN))
    c.check("swap at removal: the account could not swap",
            (read_text(SWAPPED) or "").strip() not in ("", "0"), read_text(SWAPPED))
    c.result("swap at removal: rmvntque", r, rc=0)
    queue_gone("swap at removal", "sw")
    c.equal("swap at removal: nothing of the account's beside the queues", listing(QUEUES), [])
    c.equal("swap at removal: the folder it would name kept", listing("/etc/victim"), victim)


def planted_record():
    """What the account would plant for a queue it invents: a record of the
    kind earlier releases kept in a queue's directory, in a folder another
    user shares, and a link to it beside the queues; and a record where
    root reads them."""
    os.makedirs("/tmp/shared", exist_ok=True)
    os.chmod("/tmp/shared", 0o1777)
    run(["sh", "-c", "echo private > /tmp/shared/private; chmod 600 /tmp/shared/private"],
        user="plainuser")
    r = as_account("printf 'command=remove\\nprinting=1\\nspooling=1\\nlocal=0\\n' "
                   f"> /tmp/shared/.evil.unfinished && ln -s /tmp/shared {QUEUES}/evil")
    c.check("planted: the account cannot put a link beside the queues", r.rc != 0, r)
    c.check("planted: no link", not os.path.lexists(f"{QUEUES}/evil"))
    r = cmd("rmvntque", "-c", "-q", "evil")
    c.check("planted: rmvntque evil ended", r.rc is not None, r)
    c.equal("planted: the private file", read_text("/tmp/shared/private"), "private\n")
    r = as_account(f"echo 'command=remove' > {RECORDS}/evil")
    c.check("planted: the account cannot write a record", r.rc != 0, r)
    c.check("planted: no record", not os.path.exists(f"{RECORDS}/evil"))


# ---- 2. files that are not files ----------------------------------------------------------------

def not_files():
    cases = [
        # (what, where, how)
        ("FIFO as definition file", "definition", "fifo"),
        ("/dev/zero link as definition file", "definition", "zero"),
        ("FIFO as record", "record", "fifo"),
        ("/dev/zero link as record", "record", "zero"),
    ]
    for what, where, how in cases:
        q = "nf"
        c.result(f"{what}: mkvntque", mkque(q), rc=0)
        if where == "definition":
            path = f"{QUEUES}/{q}/.{q}"
            make = f"mkfifo {path}" if how == "fifo" else f"ln -s /dev/zero {path}"
            c.result(f"{what}: put there by the account",
                     as_account(f"rm -f {path} && {make}"), rc=0)
            r = cmd("lsvntque", "-c", "-q", q)
            c.check(f"{what}: lsvntque ended", r.rc is not None, r)
            c.check(f"{what}: not listed", f"[ Information for queue {q} ]" not in r.out, r)
            r = change(q, "lp2")
            c.check(f"{what}: chvntque ended and refused", r.rc not in (None, 0), r)
            # rmvntdev reads every queue's definition file: one it cannot
            # read may name the device, which stays.
            c.result(f"{what}: mkvntdev lp4", cmd("mkvntdev", "-c", "-d", "lp4", "-par", "-p",
                                                 "/dev/lp0"), rc=0)
            r = cmd("rmvntdev", "-c", "-d", "lp4")
            c.result(f"{what}: rmvntdev lp4 refused", r, rc=255)
            c.check(f"{what}: rmvntdev said why", said(r, BAD_FILE.format(path)) and
                    said(r, f"Queue {q} may be using device lp4"), r)
        else:
            path = f"{RECORDS}/{q}"
            os.makedirs(RECORDS, exist_ok=True)
            if how == "fifo":
                os.mkfifo(path)
            else:
                os.symlink("/dev/zero", path)
            r = cmd("lsvntque", "-c", "-q", q)
            c.result(f"{what}: lsvntque", r, rc=0)
            c.check(f"{what}: set aside and said", said(r, BAD_RECORD.format(q)), r)
            c.check(f"{what}: set aside", os.path.lexists(f"{STATE}/unfinished-bad/{q}") and
                    not os.path.lexists(path))
            c.equal(f"{what}: the queue as it was", switches(q), (True, True))
        r = cmd("rmvntque", "-c", "-q", q)
        c.result(f"{what}: rmvntque", r, rc=0)
        queue_gone(what, q)
        if where == "definition":
            c.result(f"{what}: rmvntdev lp4 once the queue is gone",
                     cmd("rmvntdev", "-c", "-d", "lp4"), rc=0)


def boot_entries():
    """lp1's boot entry no regular file, or reached through a folder of the
    spooler's account: every command that reads it names it with its
    owner and ends within its bound; chvntdev and mkvntque on lp1 change
    nothing, lsvntdev shows lp1 all the same."""
    e, folder = "/etc/tmpfiles.d/corvane-lp1.conf", "/var/spool/account-entries"
    kept = read_text(e)
    definition = read_text(f"{SPOOL}/vir_devices/lp1")
    refused = "{0} was refused: {1}"
    cases = [
        # (what, made as root, undone as root, what the refusal says)
        ("a FIFO", f"mv {e} {e}.kept && mkfifo {e}", f"rm {e} && mv {e}.kept {e}",
         refused.format(e, f"{e}, of root, is not a regular file")),
        ("a link into the account's folder",
         f"mkdir {folder} && cp {e} {folder}/entry && chown -R {ACCOUNT} {folder} && "
         f"mv {e} {e}.kept && ln -s {folder}/entry {e}",
         f"rm -r {e} {folder} && mv {e}.kept {e}",
         refused.format(e, f"{folder}, on its way, belongs to {ACCOUNT}")),
        ("its folder the account's", f"chown {ACCOUNT} /etc/tmpfiles.d",
         "chown root /etc/tmpfiles.d",
         refused.format(e, f"/etc/tmpfiles.d, on its way, belongs to {ACCOUNT}")),
    ]
    for what, make, undo, says in cases:
        with c.case(what):
            c.result(f"{what}: made", run(["sh", "-c", make]), rc=0)
            r = cmd("lsvntdev", "-c", "-d", "lp1")
            c.result(f"{what}: lsvntdev", r, rc=0)
            c.check(f"{what}: lsvntdev names it", said(r, says), r)
            c.check(f"{what}: lsvntdev shows lp1", "lp1" in r.out, r)
            r = bounded(change_device("lp1", "yes"))
            c.result(f"{what}: chvntdev refused", r, rc=255)
            c.check(f"{what}: chvntdev names it", said(r, says), r)
            r = mkque("be")
            c.result(f"{what}: mkvntque on lp1 refused", r, rc=255)
            c.check(f"{what}: mkvntque names it", said(r, says), r)
            c.check(f"{what}: no queue made", not os.path.lexists(f"{QUEUES}/be"))
            c.result(f"{what}: undone", run(["sh", "-c", undo]), rc=0)
            c.equal(f"{what}: the entry as it was", read_text(e), kept)
            c.equal(f"{what}: the device as it was", read_text(f"{SPOOL}/vir_devices/lp1"),
                    definition)
    c.result("chvntdev once the entry is back", bounded(change_device("lp1", "yes")), rc=0)
    c.result("chvntdev back", bounded(change_device("lp1", "no")), rc=0)


# ---- 3. records ------------------------------------------------------------------------------------

def record_values():
    q = "rv"
    c.result("mkvntque rv", mkque(q), rc=0)
    for value in ("command=change\nprinting=yes\nspooling=1\nlocal=0\n",
                  "command=change\nprinting=0\nspooling=no\nlocal=0\n",
                  "command=stop\nprinting=1\nspooling=1\nlocal=0\n"):
        label = f"record {value.splitlines()[0:2]}"
        os.makedirs(RECORDS, exist_ok=True)
        with open(f"{RECORDS}/{q}", "w") as f:
            f.write(value)
        r = cmd("lsvntque", "-c", "-q", q)
        c.result(f"{label}: lsvntque", r, rc=0)
        c.check(f"{label}: set aside and said", said(r, BAD_RECORD.format(q)), r)
        c.equal(f"{label}: kept as it was", read_text(f"{STATE}/unfinished-bad/{q}"), value)
        c.equal(f"{label}: the queue as it was", switches(q), (True, True))
    c.check("rv prints after the records", prints(q, "job after the records\n"), lpc("status", q))
    c.result("rmvntque rv", cmd("rmvntque", "-c", "-q", q), rc=0)


def lone_change_record():
    q = "lc"
    c.result("mkvntque lc", mkque(q), rc=0)
    plan("kill stop after")
    r = change(q, "lp2")
    c.check("lone change record: chvntque cut after lpc stop", r.rc != 0 and
            not os.path.exists(PLAN), r)
    c.check("lone change record: recorded", os.path.exists(f"{RECORDS}/{q}"))
    c.result("lone change record: the account takes the definition away",
             as_account(f"rm {QUEUES}/{q}/.{q}"), rc=0)
    r = mkque(q)
    c.result("lone change record: mkvntque", r, rc=255)
    c.check("lone change record: mkvntque names rmvntque", said(r, NO_DEFINITION.format(q)), r)
    r = cmd("rmvntque", "-c", "-q", q)
    c.result("lone change record: rmvntque", r, rc=0)
    queue_gone("lone change record", q)
    c.check("lone change record: the spooler forgot it", not known(q), lpc("status", q))


def killed_record_write():
    q = "kw"
    c.result("mkvntque kw", mkque(q), rc=0)
    change_argv = change_queue(q, "lp2")
    calls = trace(change_argv)
    c.result("the traced change back", change(q, "lp1"), rc=0)
    if not c.check("killed record write: the record's rename traced",
                   call_at(calls, renamed_to(f"{RECORDS}/{q}")) is not None):
        return
    killed, how = killed_at_call(change_argv, calls, renamed_to(f"{RECORDS}/{q}"))
    c.check("killed record write: cut at the rename", killed, how)
    # (Beside it, the rewrite's record of what it wrote, ".kw.own".)
    left = [n for n in os.listdir(RECORDS) if n.startswith(f".{q}.") and n != f".{q}.own"]
    c.equal("killed record write: its temporary file left", len(left), 1)
    r = cmd("lsvntque", "-c", "-q", q)
    c.result("killed record write: lsvntque", r, rc=0)
    c.equal("killed record write: gone with the next command",
            [n for n in os.listdir(RECORDS) if n.startswith(f".{q}.")], [])
    c.equal("killed record write: the queue as it was", switches(q), (True, True))
    c.result("rmvntque kw", cmd("rmvntque", "-c", "-q", q), rc=0)


# ---- 4. locks ----------------------------------------------------------------------------------------

def held_locks():
    holders = []
    files = [SPOOL, PRINTCAP, "/etc/tmpfiles.d/corvane-lp1.conf", QUEUES]
    try:
        for i, path in enumerate(files):
            mark = f"/tmp/held-{i}"
            holders.append(subprocess.Popen(
                ["setpriv", "--reuid=plainuser", "--regid=plainuser", "--init-groups", "--",
                 "flock", "-x", path, "sh", "-c", f"touch {mark}; exec sleep 600"]))
            c.check(f"plainuser holds {path}", wait_until(lambda: os.path.exists(mark), 30))
        for lock in ("store.lock", "rewrite.lock"):
            r = run(["flock", "-n", f"{STATE}/{lock}", "true"], user="plainuser")
            c.check(f"plainuser cannot take {lock}", r.rc != 0 and "Permission denied" in r.err, r)
        for label, r in (
                ("mkvntdev lp3", cmd("mkvntdev", "-c", "-d", "lp3", "-par", "-p", "/dev/lp0")),
                ("chvntdev lp1", bounded([FORMS, "change", "device", "lp1", "bpp_device=no"])),
                ("mkvntque hl", mkque("hl")),
                ("lsvntque -c -q hl", cmd("lsvntque", "-c", "-q", "hl")),
                ("chvntque hl", change("hl", "lp3")),
                ("rmvntque hl", cmd("rmvntque", "-c", "-q", "hl")),
                ("rmvntdev lp3", cmd("rmvntdev", "-c", "-d", "lp3"))):
            c.result(f"locks held by plainuser: {label}", r, rc=0)
    finally:
        for p in holders:
            p.kill()
            p.wait()


# ---- 5. the printcap's mode and owner ----------------------------------------------------------------

def printcap_mode():
    # The spooler's account: the one owner besides root that lets the
    # spooler itself read a printcap kept 0600.
    lp = (int(run(["id", "-u", ACCOUNT]).out), int(run(["id", "-g", ACCOUNT]).out))
    before = os.stat(PRINTCAP)
    for path in (PRINTCAP, "/etc/printcap.local"):
        if not os.path.exists(path):
            open(path, "w").close()
        os.chown(path, *lp)
        os.chmod(path, 0o600)
    for label, r in (("mkvntque pm", mkque("pm")),
                     ("chvntque pm", change("pm", "lp2")),
                     ("rmvntque pm", cmd("rmvntque", "-c", "-q", "pm"))):
        c.result(f"printcap 0600 {ACCOUNT}: {label}", r, rc=0)
        for path in (PRINTCAP, "/etc/printcap.local"):
            st = os.stat(path)
            c.equal(f"printcap 0600 {ACCOUNT}: {label}: {path}",
                    (stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid), (0o600, *lp))
    os.unlink("/etc/printcap.local")
    os.chown(PRINTCAP, before.st_uid, before.st_gid)
    os.chmod(PRINTCAP, stat.S_IMODE(before.st_mode))


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    before = read_text(PRINTCAP)
    run(["useradd", "-M", "plainuser"])
    standin_tools()
    install_lpc_standin(LPC_STANDIN)
    for d in ("lp1", "lp2"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    swapped_directory()
    planted_record()
    not_files()
    boot_entries()
    record_values()
    lone_change_record()
    killed_record_write()
    held_locks()
    printcap_mode()
    for d in ("lp1", "lp2"):
        c.result(f"rmvntdev {d}", cmd("rmvntdev", "-c", "-d", d), rc=0)
    c.equal("printcap at the end", read_text(PRINTCAP), before)
    c.equal("no queue directory at the end", os.listdir(QUEUES), [])


main()
c.report()
