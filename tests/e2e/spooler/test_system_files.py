#!/usr/bin/env python3
"""The files root's commands open outside the store, against a real spooler
(argument: lprng or bsd), with what the spooler's account (LPRng: daemon,
BSD lpd: lp) and an ordinary user can put on their way:

- /etc/printcap kept as a link into a folder the account or the user owns,
  whose file they replaced by a link to a file of root's (root:shadow
  0640), a FIFO or a link to /dev/zero: every queue command and rmvntdev
  ends within its bound and refuses before anything changes, naming the
  printcap, the folder and its owner; root's file is as it was;
- a FIFO or a link to /dev/zero that root left in the printcap's place,
  and a printcap (or printcap.local) the account or the user owns
  truncated to 40 GB: the commands end within their bound and say what
  they refused;
- the set-uid filter runs root's script with umask 022 and root's limits
  whatever umask and ulimit the account ran it with (where the system
  keeps root from raising a limit the account lowered, it runs nothing
  and says so), and refuses an ordinary user;
- BSD only: once a queue printed, the texts of lpc stop and down (run as
  the queue directory's owner) reach lpq; a command killed at the new
  step (the status file given to the owner) leaves nothing the next one
  cannot use; a status file that is a second name of a file of root's is
  not given to the owner; on a host without the account lpc never runs as
  root."""
import os
import re
import shutil
import stat

from spooler_common import (KIND, PRINTCAP, QUEUES, ROOT_KILL, STANDIN_PLANS, change_queue,
                            command, install_lpc_standin, killed_at_call, make_queue, prints,
                            standin_tools, start_spooler, trace)
from spooler_common import bounded as spooler_bounded
from e2e import Checker, read_text, run  # noqa: E402 (on the path now)

ACCOUNT = "lp" if KIND == "bsd" else "daemon"
# How long a command may take before it counts as waiting for something it
# must not wait for.
BOUND = 60
SECRET = "/etc/corvane-secret"
REFUSED = "ERROR: /etc/printcap was refused: "
c = Checker()


def bounded(argv, user=None):
    return spooler_bounded(argv, BOUND, user)


def cmd(name, *args):
    return bounded(command(name, *args))


def as_user(user, script):
    return run(["sh", "-c", script], user=user)


def remove(path):
    """Removes a file the test put in the printcap's way; a FIFO is first
    opened for writing and closed, so that a spooler program that opened
    it for reading (lpd reads its printcap on its own) gets its end."""
    if stat.S_ISFIFO(os.lstat(path).st_mode):
        try:
            os.close(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass  # nobody reads it
    os.unlink(path)


def snapshot(path):
    st = os.lstat(path)
    return (read_text(path), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid)


# The commands that read or rewrite the printcap files: (label, argv,
# whether it fails on a refused printcap).
def printcap_commands():
    return [
        ("mkvntque", make_queue("nq"), True),
        ("chvntque", change_queue("sq", "lp2"), True),
        ("rmvntque", command("rmvntque", "-c", "-q", "sq"), True),
        ("rmvntdev", command("rmvntdev", "-c", "-d", "lp3"), True),
        ("lsvntque", command("lsvntque", "-c", "-q", "sq"), False),
    ]


def refused_everywhere(label, said, unchanged):
    """Runs every printcap command; each ends within the bound, says said
    (a pattern), fails where it would change something, and leaves
    unchanged() true."""
    for name, argv, fails in printcap_commands():
        r = bounded(argv)
        c.check(f"{label}: {name} ended", r.rc is not None, r)
        if fails:
            c.check(f"{label}: {name} failed", r.rc not in (None, 0), r)
        c.check(f"{label}: {name} said why", re.search(said, r.out + r.err) is not None, r)
        c.check(f"{label}: {name} changed nothing", unchanged())
    c.check(f"{label}: no new queue", not os.path.exists(f"{QUEUES}/nq"))
    c.check(f"{label}: sq whole", os.path.exists(f"{QUEUES}/sq/.sq"))


# ---- 1. the printcap as a link into a folder another account owns --------------------------

def linked_printcap(owner, folder):
    """/etc/printcap a link to a file in folder, which owner owns and
    replaces by a link to root's file, a FIFO or a link to /dev/zero."""
    original = read_text(PRINTCAP)
    os.makedirs(folder, exist_ok=True)
    shutil.chown(folder, owner, owner)
    os.chmod(folder, 0o755)
    target = f"{folder}/printcap"
    os.rename(PRINTCAP, "/etc/printcap.kept")
    os.symlink(target, PRINTCAP)
    # The first folder of the owner's on the way is named (BSD's lpd package
    # gives /var/spool/lpd itself to lp).
    parent = os.path.dirname(folder)
    where = parent if os.stat(parent).st_uid != 0 else folder
    mode = f"{stat.S_IMODE(os.stat(where).st_mode):04o}"
    said = re.escape(f"{REFUSED}{where}, on its way, belongs to {owner} and has mode "
                     f"{mode}")
    before = snapshot(SECRET)
    for what, put in ((f"a link to {SECRET}", f"ln -s {SECRET} {target}"),
                      ("a FIFO", f"mkfifo {target}"),
                      ("a link to /dev/zero", f"ln -s /dev/zero {target}")):
        label = f"printcap linked into {owner}'s {folder}, {what} there"
        shutil.copy("/etc/printcap.kept", target)
        r = as_user(owner, f"rm -f {target} && {put}")
        c.result(f"{label}: put there by {owner}", r, rc=0)
        refused_everywhere(label, said, lambda: snapshot(SECRET) == before and
                           os.readlink(PRINTCAP) == target)
        remove(target)
    os.unlink(PRINTCAP)
    os.rename("/etc/printcap.kept", PRINTCAP)
    c.equal(f"printcap linked into {owner}'s {folder}: printcap as it was", read_text(PRINTCAP),
            original)


# ---- 2. what is no file in the printcap's place; printcap.local as a link -----------------

def not_a_file():
    original = read_text(PRINTCAP)
    os.rename(PRINTCAP, "/etc/printcap.kept")
    for label, make in (("a FIFO", lambda: os.mkfifo(PRINTCAP)),
                        ("a link to /dev/zero", lambda: os.symlink("/dev/zero", PRINTCAP))):
        make()
        refused_everywhere(f"printcap {label}", re.escape(REFUSED), lambda: True)
        remove(PRINTCAP)
    os.rename("/etc/printcap.kept", PRINTCAP)
    c.equal("not a file: printcap as it was", read_text(PRINTCAP), original)


def printcap_local():
    """/etc/printcap.local as a link into a folder of root's is followed as
    the printcap is: a name an entry there carries is taken, and a new
    queue's block goes to the file it names; a FIFO, or a link into a
    folder of plainuser's, is named by every printcap command, never
    passed over."""
    local, site = "/etc/printcap.local", "/etc/site/printcap.local"
    os.makedirs("/etc/site", exist_ok=True)
    with open(site, "w") as f:
        f.write("lq|site queue:\\\n\t:lp=/dev/null:\\\n\t:sd=/var/spool/lpd/lq:\n")
    os.symlink(site, local)
    label = "printcap.local a link into a folder of root's"
    c.result(f"{label}: mkvntque of a name an entry there carries", bounded(make_queue("lq")),
             rc=255, err="ERROR: Queue lq already exists.\n")
    c.check(f"{label}: no queue lq", not os.path.exists(f"{QUEUES}/lq"))
    c.result(f"{label}: mkvntque nq", bounded(make_queue("nq")), rc=0)
    c.check(f"{label}: nq's block in the file the link names",
            "Start of entry for nq" in read_text(site), read_text(site))
    c.check(f"{label}: the link stays", os.path.islink(local))
    c.result(f"{label}: rmvntque nq", cmd("rmvntque", "-c", "-q", "nq"), rc=0)
    c.check(f"{label}: nq's block gone", "nq" not in read_text(site), read_text(site))
    os.unlink(local)
    shutil.rmtree("/etc/site")

    def user_link():
        os.makedirs("/home/plainuser", exist_ok=True)
        shutil.chown("/home/plainuser", "plainuser", "plainuser")
        os.chmod("/home/plainuser", 0o755)
        os.symlink("/home/plainuser/printcap.local", local)

    for what, make, said in (
            ("a FIFO", lambda: os.mkfifo(local),
             f"{local}, of root, is not a regular file"),
            ("a link into plainuser's folder", user_link,
             "/home/plainuser, on its way, belongs to plainuser")):
        make()
        refused_everywhere(f"printcap.local {what}",
                           re.escape(f"ERROR: {local} was refused: {said}"), lambda: True)
        remove(local)


def huge_printcap(owner, path):
    """A printcap file given to owner (the README keeps one 0600 lp:lp)
    that owner truncates to 40 GB."""
    label = f"{path} of {owner} at 40 GB"
    made = not os.path.exists(path)
    if made:
        open(path, "w").close()
    before = snapshot(path)
    shutil.chown(path, owner, owner)
    os.chmod(path, 0o600)
    c.result(f"{label}: truncated by {owner}", as_user(owner, f"truncate -s 40G {path}"), rc=0)
    size = os.stat(path).st_size
    said = re.escape(f"ERROR: {path} was refused: {path}, of {owner}, holds {size} bytes")
    refused_everywhere(label, said, lambda: os.stat(path).st_size == size)
    if made:
        os.unlink(path)
    else:
        with open(path, "w") as f:
            f.write(before[0])
        os.chown(path, before[2], before[3])
        os.chmod(path, before[1])


# ---- 3. the set-uid filter -------------------------------------------------------------------

FILTER_SCRIPT = "/usr/corvane/bin/halvern_filter.sh"
PROBE = """#!/bin/sh
# Test probe of the filter script: what root's script got.
{ umask; ulimit -f; ulimit -c; id -u; } > /run/filter-probe
head -c 65536 /dev/zero > /run/filter-file
"""


def filter_limits():
    """Root's script never runs with what the caller set: umask 022, no
    core files, and a file size it can write whole; where the system keeps
    root from raising a limit the caller lowered (a container without
    CAP_SYS_RESOURCE), the filter says so and runs nothing."""
    kept = FILTER_SCRIPT + ".kept"
    shutil.copy2(FILTER_SCRIPT, kept)
    with open(FILTER_SCRIPT, "w") as f:
        f.write(PROBE)
    os.chmod(FILTER_SCRIPT, 0o755)
    cases = [
        # (user, what the caller sets, how it ends: "runs", "runs or refuses", "refused")
        (ACCOUNT, "umask 000", "runs"),
        (ACCOUNT, "umask 000; ulimit -f 1", "runs or refuses"),
        ("plainuser", "umask 000", "refused"),
    ]
    for user, setting, ends in cases:
        label = f"filter run by {user} after {setting}"
        for name in ("/run/filter-probe", "/run/filter-file"):
            if os.path.exists(name):
                os.unlink(name)
        r = run(["sh", "-c", f"{setting}; exec /usr/corvane/bin/halvern_filter -w80 </dev/null"],
                user=user)
        ran = os.path.exists("/run/filter-probe")
        if ends == "refused" or (ends == "runs or refuses" and r.rc == 4):
            c.check(f"{label}: refused, nothing run", r.rc == 4 and not ran and
                    ("only the print spooler" in r.err or "resource limits" in r.err), r)
            continue
        c.result(label, r, rc=0)
        c.equal(f"{label}: umask, file size, core, user",
                (read_text("/run/filter-probe") or "").split(), ["0022", "unlimited", "0", "0"])
        st = os.stat("/run/filter-file") if os.path.exists("/run/filter-file") else None
        c.check(f"{label}: the script's file whole, 0644",
                st is not None and st.st_size == 65536 and stat.S_IMODE(st.st_mode) == 0o644, st)
    os.replace(kept, FILTER_SCRIPT)


# ---- 4. BSD: lpc's texts, a kill at the new step, a host without the account ---------------

PLAN = f"{STANDIN_PLANS}/plan"
# BSD lpc's control commands on a queue.
CONTROLS = ("stop", "start", "enable", "disable", "down", "up")
# Test stand-in of lpc: records the user of each call, carries out a plan
# "kill VERB after" once (the calling command is killed after the real lpc
# ran VERB), then is lpc.
LPC_STANDIN = f"""#!/bin/sh
echo "$(id -u) $*" >> {STANDIN_PLANS}/users
plan=$(cat {PLAN} 2>/dev/null)
if [ -n "$plan" ] && [ "$plan" = "kill $1 after" ]; then
  rm -f {PLAN}
  /run/lpc.real "$@"
  {ROOT_KILL} -KILL $PPID
  exit 1
fi
exec /run/lpc.real "$@"
"""


def lpq(queue):
    return run(["/usr/bin/lpq", f"-P{queue}"]).out


def texts_reach_lpq():
    q = "tq"
    c.result("tq made", bounded(make_queue(q)), rc=0)
    c.check("tq printed", prints(q, "first job of tq\n"), lpq(q))
    status = f"{QUEUES}/{q}/status"
    st = os.stat(status) if os.path.exists(status) else None
    c.check("tq: lpd left its status file root's", st is not None and st.st_uid == 0, st)
    for verb, text in (("stop", "printing disabled"),
                       ("down", "This printer queue is down and will be removed immediately.")):
        with open(PLAN, "w") as f:
            f.write(f"kill {verb} after\n")
        argv = change_queue(q, "lp2") if verb == "stop" else command("rmvntque", "-c", "-q", q)
        r = bounded(argv)
        c.check(f"lpc {verb}: the command was killed after it", r.rc not in (None, 0) and
                not os.path.exists(PLAN), r)
        shown = lpq(q)
        c.check(f"lpc {verb}: lpq shows its text", text in shown, shown)
        c.check(f"lpc {verb}: lpc wrote the status file", "cannot create status file" not in
                r.out + r.err, r)
        # The next command puts the queue in order; it prints again.
        r = cmd("lsvntque", "-c", "-q", q)
        c.result(f"lpc {verb}: lsvntque puts tq in order", r, rc=0)
        c.check(f"lpc {verb}: tq prints again", prints(q, f"job after {verb}\n"), lpq(q))
    # Killed at the new step: the status file given to the directory's owner.
    argv = change_queue(q, "lp2")
    os.chown(status, 0, 0)
    calls = trace(argv)
    c.result("the traced change back", bounded(change_queue(q, "lp1")), rc=0)
    os.chown(status, 0, 0)
    killed, how = killed_at_call(argv, calls, rf'^fchown\(\d+<{re.escape(status)}>')
    c.check("killed at the status file's fchown", killed, how)
    r = cmd("lsvntque", "-c", "-q", q)
    c.result("after the kill: lsvntque", r, rc=0)
    c.result("after the kill: chvntque", bounded(change_queue(q, "lp2")), rc=0)
    c.check("after the kill: tq prints", prints(q, "job after the kill\n"), lpq(q))
    linked_status_file(q, status)
    c.result("tq removed", cmd("rmvntque", "-c", "-q", q), rc=0)


def linked_status_file(q, status):
    """The status file a second name of a file of root's elsewhere (a hard
    link, which the account can make where the system does not guard them,
    or to a file of root's its group may write): lpc's control commands run
    as the directory's owner, and the file is not given to it."""
    canary = f"{QUEUES}/../status-canary"
    with open(canary, "w") as f:
        f.write("root's own file\n")
    os.chmod(canary, 0o660)
    os.unlink(status)
    os.link(canary, status)
    # (the queue is on lp2 here: each change stops and starts it)
    for label, argv in (("chvntque to lp1", change_queue(q, "lp1")), ("chvntque to lp2", change_queue(q, "lp2"))):
        r = bounded(argv)
        c.result(f"status file linked: {label}", r, rc=0)
        st = os.stat(canary)
        c.check(f"status file linked: {label}: root's file still root's", (st.st_uid, st.st_gid) == (0, 0),
                (st.st_uid, st.st_gid))
    os.unlink(status)
    os.unlink(canary)


def without_account():
    """A host whose spooler account is gone: a queue directory of a user
    without a name is refused before lpc runs, and a new queue before
    anything is made; lpc's control commands never run as root."""
    shutil.copy2("/etc/passwd", "/run/passwd.kept")
    shutil.copy2("/etc/shadow", "/run/shadow.kept")
    # Its entries go as a hand edit takes them out (userdel refuses while
    # lpd's children run as lp); the group stays.
    for path in ("/etc/passwd", "/etc/shadow"):
        c.result(f"account lp out of {path}", run(["sed", "-i", f"/^{ACCOUNT}:/d", path]), rc=0)
    open(f"{STANDIN_PLANS}/users", "w").close()
    for label, argv in (("chvntque sq", change_queue("sq", "lp2")),
                        ("rmvntque sq", command("rmvntque", "-c", "-q", "sq")),
                        ("mkvntque nq", make_queue("nq"))):
        r = bounded(argv)
        c.check(f"without lp: {label} refused", r.rc not in (None, 0), r)
    c.check("without lp: mkvntque said why",
            "Can't get password information for: lp" in r.err, r)
    c.check("without lp: nothing made", not os.path.exists(f"{QUEUES}/nq"))
    c.check("without lp: sq whole", os.path.exists(f"{QUEUES}/sq/.sq"))
    users = [line.split(" ", 1) for line in read_text(f"{STANDIN_PLANS}/users").splitlines()]
    c.equal("without lp: no lpc control command as root",
            [args for u, args in users if u == "0" and args.split()[0] in CONTROLS], [])
    shutil.copy2("/run/passwd.kept", "/etc/passwd")
    shutil.copy2("/run/shadow.kept", "/etc/shadow")


def main():
    if not c.check("strace is installed", shutil.which("strace") is not None):
        c.report()
    start_spooler(c)
    run(["useradd", "-M", "plainuser"])
    with open(SECRET, "w") as f:
        f.write("root's secret\n")
    shutil.chown(SECRET, "root", "shadow")
    os.chmod(SECRET, 0o640)
    for d in ("lp1", "lp2", "lp3"):
        c.result(f"mkvntdev {d}", cmd("mkvntdev", "-c", "-d", d, "-par", "-p", "/dev/lp0"), rc=0)
    c.result("mkvntque sq", bounded(make_queue("sq")), rc=0)
    original = read_text(PRINTCAP)
    linked_printcap(ACCOUNT, "/var/spool/lpd/hostlp")
    linked_printcap("plainuser", "/home/plainuser")
    not_a_file()
    printcap_local()
    huge_printcap(ACCOUNT, PRINTCAP)
    huge_printcap("plainuser", "/etc/printcap.local")
    c.equal("printcap as it was", read_text(PRINTCAP), original)
    filter_limits()
    if KIND == "bsd":
        standin_tools()
        install_lpc_standin(LPC_STANDIN)
        texts_reach_lpq()
        without_account()
    r = cmd("rmvntque", "-c", "-q", "sq")
    c.check("rmvntque sq", r.rc == 0, r)
    for d in ("lp1", "lp2", "lp3"):
        r = cmd("rmvntdev", "-c", "-d", d)
        c.check(f"rmvntdev {d}", r.rc == 0, r)
    c.equal("no queue directory at the end", os.listdir(QUEUES), [])


main()
c.report()
