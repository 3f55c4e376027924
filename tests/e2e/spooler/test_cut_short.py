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
plan from /run/lpc-kill: "<verb> before|after" kills the calling command
before or after the real lpc runs that verb, once."""
import os
import re
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, Checker, read_text, run, wait_until  # noqa: E402
from tmuxdrive import Terminal  # noqa: E402

KIND = sys.argv[1] if len(sys.argv) > 1 else "lprng"
HERE = os.path.dirname(os.path.abspath(__file__))
SPOOL = "/var/spool/corvane"
PRINTCAP = "/etc/printcap"
JOBS = "/var/spool/test-jobs"
PLAN = "/run/lpc-kill"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
PUT_RIGHT = ("Queue {0} was left half changed or half removed by a command that was cut "
             "short; it was put in order.\n")
# A rename as strace shows it, whichever call the C library uses.
RENAME = r"rename(at2?)?\("
RECORDS = "/var/lib/corvane/unfinished"
FORMS = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests", "e2e", "spooler",
                     "spooler_forms_driver")
c = Checker()
term = Terminal(f"cut-short-{KIND}")


def argv(name, *args):
    return [f"{BIN}/{name}", "-NS", *args]


def cmd(name, *args):
    return run(argv(name, *args), env=ENV)


def mkdev(d):
    return argv("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0")


def mkque(q, d="lp1"):
    return argv("mkvntque", "-c", "-q", q, "-d", d, "-p", "hlaser.b", "-s", "passthru")


def change(q, d):
    """chvntque's change of the queue's device, through the engine's change
    page as chvntque runs it."""
    return [FORMS, "change", "queue", q, f"device_name={d}"]


def lpc(*args):
    return run(["/usr/sbin/lpc", *args]).out


def switches(queue):
    """(printing, spooling) as lpc status shows them; None when unknown."""
    out = lpc("status", queue)
    if KIND == "bsd":
        m = re.search(r"queuing is (\w+)\n\tprinting is (\w+)", out)
        return (m.group(2) == "enabled", m.group(1) == "enabled") if m else None
    m = re.search(rf"^{queue}@\S+\s+(\w+)\s+(\w+)", out, re.M)
    return (m.group(1) == "enabled", m.group(2) == "enabled") if m else None


def prints(queue, text):
    r = run(["/usr/bin/lpr", f"-P{queue}"], stdin=text.encode(), timeout=30)
    return r.rc == 0 and wait_until(lambda: text in (read_text(f"{JOBS}/{queue}") or ""), 60)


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


def named(path):
    """A pattern of the file path as a traced call names it: relative to a
    directory descriptor (strace -y shows its path), or whole."""
    folder, name = os.path.split(path)
    return (rf'(\d+<{re.escape(folder)}>, "{re.escape(name)}"|"{re.escape(path)}")'
            r'([,)]|$)')


# ---- the two ways to cut a command ------------------------------------------------------

def install_lpc_standin():
    shutil.copy2("/usr/sbin/lpc", "/run/lpc.real")
    with open("/run/lpc-standin", "w") as f:
        f.write(f"""#!/bin/sh
# Test stand-in of lpc: kills the command that runs it at the planned call.
plan=$(cat {PLAN} 2>/dev/null)
if [ -n "$plan" ] && [ "${{plan% *}}" = "$1" ]; then
  rm -f {PLAN}
  if [ "${{plan#* }}" = after ]; then /run/lpc.real "$@"; fi
  kill -KILL $PPID
  exit 1
fi
exec /run/lpc.real "$@"
""")
    os.chmod("/run/lpc-standin", 0o755)
    subprocess.run(["mount", "--bind", "/run/lpc-standin", "/usr/sbin/lpc"], check=True)


def killed_at_lpc(command, verb, when):
    with open(PLAN, "w") as f:
        f.write(f"{verb} {when}\n")
    r = run(command, env=ENV)
    left = os.path.exists(PLAN)
    if left:
        os.unlink(PLAN)
    return r.rc != 0 and not left, f"lpc {verb} ({when})"


def trace(command):
    """The system calls of one run of the command (its own process only)."""
    path = "/tmp/cut.trace"
    full = dict(os.environ, LANG="C")
    full.pop("DISPLAY", None)
    subprocess.run(["strace", "-y", "-o", path, *command], capture_output=True, env=full)
    with open(path, encoding="latin-1") as f:
        calls = [line for line in f.read().splitlines() if not line.startswith(("---", "+++"))]
    os.unlink(path)
    return calls


def killed_at_call(command, calls, pattern, after, within=None):
    """Runs the command under strace, SIGKILLed on entering the call that
    matches pattern in the traced run calls (after: the call after it).
    With within (a folder), only the calls on that folder's path or
    descriptor count, where the others are not the same in every run."""
    at = next((i for i, line in enumerate(calls) if re.search(pattern, line)), None)
    if at is None:
        return False, f"no call {pattern}"
    at += 1 if after else 0
    name = calls[at].split("(", 1)[0]
    counted = [line for line in calls[:at + 1]
               if within is None or f"<{within}>" in line or f'"{within}"' in line]
    nth = sum(1 for line in counted if line.split("(", 1)[0] == name)
    full = dict(os.environ, LANG="C")
    full.pop("DISPLAY", None)
    only = ["-P", within] if within else []
    p = subprocess.run(["strace", "-o", "/dev/null", *only, "-e",
                        f"inject={name}:signal=SIGKILL:when={nth}", *command],
                       capture_output=True, timeout=120, env=full)
    return p.returncode != 0, f"{'after' if after else 'at'} {pattern} ({name} #{nth})"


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


def known(queue):
    out = lpc("status", queue)
    if KIND == "bsd":
        return out.startswith(f"{queue}:")
    return f"{queue}@" in out and "does not exist" not in out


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
        make_calls = trace(mkque(q))
        c.result("undo the traced mkvntque", cmd("rmvntque", "-c", "-q", q), rc=0)

    def then_make_again(label):
        r = run(mkque(q), env=ENV)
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
             lambda: killed_at_call(mkque(q), make_calls, rf'^mkdir(at)?\(.*{named(f"{SPOOL}/vir_queues/{q}")}', True),
             then_make_again),
            ("mkvntque cut at its printcap rename",
             lambda: killed_at_call(mkque(q), make_calls, rf'^{RENAME}.*, {named(PRINTCAP)}', False),
             then_make_again),
            ("mkvntque cut before its reread",
             lambda: killed_at_lpc(mkque(q), "reread", "before"), then_listed),
    ):
        run_row(label, cut, then)

    # chvntque moves cq from lp1 to lp2; the next command puts the queue in
    # order: its blocks follow its definition file, its switches as before.
    c.result("mkvntque for the changes", run(mkque(q), env=ENV), rc=0)
    change_calls = trace(change(q, "lp2"))
    c.result("undo the traced change", run(change(q, "lp1"), env=ENV), rc=0)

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
                c.result(f"{label}: change back", run(change(q, "lp1"), env=ENV), rc=0)
        return then

    def then_changed_again(label):
        r = run(change(q, "lp2"), env=ENV)
        c.result(f"{label}: chvntque again", r, rc=0)
        queue_put_right(label, q, "lp2", r)
        c.result(f"{label}: change back", run(change(q, "lp1"), env=ENV), rc=0)

    record = named(f"{RECORDS}/{q}")
    for label, cut, then in (
            ("chvntque cut at its record", lambda: killed_at_call(
                change(q, "lp2"), change_calls, rf"^{RENAME}.*, {record}", False),
             then_listed_on("lp1", said=False)),
            ("chvntque cut after lpc stop", lambda: killed_at_lpc(change(q, "lp2"), "stop", "after"),
             then_listed_on("lp1")),
            ("chvntque cut after lpc stop, then chvntque", lambda: killed_at_lpc(
                change(q, "lp2"), "stop", "after"), then_changed_again),
            ("chvntque cut after its printcap rename", lambda: killed_at_call(
                change(q, "lp2"), change_calls, rf'^{RENAME}.*, {named(PRINTCAP)}', True),
             then_listed_on("lp1")),
            ("chvntque cut before lpc start", lambda: killed_at_lpc(
                change(q, "lp2"), "start", "before"), then_listed_on("lp2")),
    ):
        run_row(label, cut, then)

    # rmvntque: the next command finishes a removal past its printcap step
    # and undoes one before it.
    remove_calls = trace(argv("rmvntque", "-c", "-q", q))
    c.result("undo the traced rmvntque", run(mkque(q), env=ENV), rc=0)

    def then_up_and_refused(label):
        r = run(mkque(q), env=ENV)
        c.result(f"{label}: mkvntque of the name", r, rc=255)
        queue_put_right(label, q, "lp1", r)

    def then_removed_by(command):
        def then(label):
            r = cmd(*command)
            c.result(f"{label}: {command[0]}", r, rc=0 if command[0] == "rmvntque" else 255)
            if command[0] != "rmvntque":
                c.check(f"{label}: said", PUT_RIGHT.format(q) in r.out + r.err, r)
            queue_gone(label, q)
            c.result(f"{label}: made again", run(mkque(q), env=ENV), rc=0)
        return then

    rm = argv("rmvntque", "-c", "-q", q)
    for label, cut, then in (
            ("rmvntque cut after lpc down", lambda: killed_at_lpc(rm, "down", "after"),
             then_up_and_refused),
            ("rmvntque cut after lpc down, then rmvntque", lambda: killed_at_lpc(
                rm, "down", "after"), then_removed_by(("rmvntque", "-c", "-q", q))),
            ("rmvntque cut after its printcap rename", lambda: killed_at_call(
                rm, remove_calls, rf'^{RENAME}.*, {named(PRINTCAP)}', True),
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
    c.result("mkvntque cp", run(mkque(q), env=ENV), rc=0)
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
    r = run(change(q, "lp3"), env=ENV)
    c.result("change page cut after lpc stop: chvntque again", r, rc=0)
    queue_put_right("change page cut after lpc stop", q, "lp3", r)
    c.result("rmvntque cp", cmd("rmvntque", "-c", "-q", q), rc=0)
    c.result("rmvntdev lp3", cmd("rmvntdev", "-c", "-d", "lp3"), rc=0)


def device_rows():
    """mkvntdev and rmvntdev cut between their steps."""
    d = "cd"
    # Traced the second time, when the store's folders are there as they
    # are for the cuts, and without the node, as after a boot.
    for _ in range(2):
        if os.path.lexists(f"/dev/.{d}"):
            os.unlink(f"/dev/.{d}")
        make_calls = trace(mkdev(d))
        c.result("undo the traced mkvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)
    c.result("mkvntdev for the traced rmvntdev", run(mkdev(d), env=ENV), rc=0)
    remove_calls = trace(argv("rmvntdev", "-c", "-d", d))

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

    def then_still_there(label):
        r = cmd("lsvntdev", "-c", "-d", d)
        c.result(f"{label}: lsvntdev", r, rc=0)
        device_whole(label, d)
        c.result(f"{label}: rmvntdev", cmd("rmvntdev", "-c", "-d", d), rc=0)
        device_gone(label, d)

    conf = named(entry(d))

    def killed_making(pattern, after):
        # As after a boot: the node that rmvntdev leaves is gone.
        if os.path.lexists(f"/dev/.{d}"):
            os.unlink(f"/dev/.{d}")
        return killed_at_call(mkdev(d), make_calls, pattern, after)

    for label, cut, then in (
            ("mkvntdev cut after its node",
             lambda: killed_making(rf'^mknod(at)?\(.*"/dev/\.{d}"', True), then_made_again),
            ("mkvntdev cut at its boot entry",
             lambda: killed_making(rf'^{RENAME}.*, {conf}', False), then_made_again),
            ("mkvntdev cut after its boot entry",
             lambda: killed_making(rf'^{RENAME}.*, {conf}', True), then_listed_and_made),
            ("rmvntdev cut at its device file", lambda: (
                run(mkdev(d), env=ENV).rc == 0 and killed_at_call(
                    argv("rmvntdev", "-c", "-d", d), remove_calls,
                    rf'^unlink(at)?\(.*{named(f"{SPOOL}/vir_devices/{d}")}', False)[0], "at the device file"),
             then_still_there),
            ("rmvntdev cut after its device file", lambda: (
                run(mkdev(d), env=ENV).rc == 0 and killed_at_call(
                    argv("rmvntdev", "-c", "-d", d), remove_calls,
                    rf'^unlink(at)?\(.*{named(f"{SPOOL}/vir_devices/{d}")}', True)[0], "after the device file"),
             then_listed_and_made),
    ):
        run_row(label, cut, then)


def main():
    for tool in ("strace", "systemd-tmpfiles"):
        if not c.check(f"{tool} is installed", shutil.which(tool) is not None):
            c.report()
    r = subprocess.run([os.path.join(HERE, "..", "..", "lib", "spooler.sh"), "start", KIND],
                       capture_output=True, text=True)
    if not c.equal("spooler started", r.returncode, 0):
        print(r.stdout, r.stderr)
        c.report()
    before = read_text(PRINTCAP)
    install_lpc_standin()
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
