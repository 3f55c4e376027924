#!/usr/bin/env python3
"""halvern_filter: run by LPRng through a queue's if= entry it runs the
filter script as root with the spooler's arguments, a clean environment
and a fixed search path; ordinary users and untrusted scripts are refused,
a script behind a folder or link others hold with that folder named. Run
directly, the caller's file mask reaches the script with 022 added and the
signals the caller ignored or blocked do not."""
import os
import pwd
import shutil

from pplib import BIN, add_user, start_spooler, wait_queue
from e2e import Checker, run

c = Checker()
WRAP = f"{BIN}/halvern_filter"
SCRIPT = f"{BIN}/halvern_filter.sh"
OUT = "/tmp/filter.out"
EXEC_ERR = "halvern_filter: error execv() of /usr/corvane/bin/halvern_filter.sh: %s\n"


def install_script(mode=0o755, owner=0):
    with open(SCRIPT, "w") as f:
        f.write("#!/bin/sh\n"
                "{ echo \"uid=$(id -u) euid=$(id -ru)\"; echo \"arg0=$0\"; "
                "for a in \"$@\"; do echo \"arg=$a\"; done; env | sort | sed 's/^/env:/'; } > "
                + OUT + "\nexec cat\n")
    os.chown(SCRIPT, owner, owner)
    os.chmod(SCRIPT, mode)


def script_output():
    if not os.path.exists(OUT):
        return ""
    text = open(OUT).read()
    os.unlink(OUT)
    return text


ANN = add_user("ann")
install_script()
wrap_mode = os.stat(WRAP).st_mode
c.check("installed set-uid root", wrap_mode & 0o4000 and os.stat(WRAP).st_uid == 0, oct(wrap_mode))

# --- The spooler runs it through the queue's input filter.
open("/tmp/lp3.out", "w").close()
os.chmod("/tmp/lp3.out", 0o666)
start_spooler(f"lp3:lp=/tmp/lp3.out:sd=/var/spool/lpd/lp3:sh:mx#0:if={WRAP}\n")
job = "/tmp/filterjob"
with open(job, "wb") as f:
    f.write(b"job through the filter\n")
res = run(["lpr", "-Plp3", job], user="ann")
c.result("lpr", res, rc=0)
wait_queue("lp3")
out = script_output()
c.check("spooler's filter runs the script as root", "uid=0 euid=0" in out, out)
c.check("spooler's arguments reach the script", "arg=-Plp3" in out, out)
c.equal("job passed through the script", open("/tmp/lp3.out", "rb").read(), b"job through the filter\n")

# --- Direct calls.
env = {"FOO": "bar", "LD_LIBRARY_PATH": "/tmp/evil", "BASH_ENV": "/tmp/evil.sh", "IFS": "x", "printer": "office", "LANG": "C",
       "PATH": "/tmp/evil:/usr/bin:/bin"}
res = run([WRAP, "-w132", "two words", "-Pq"], user="daemon", env=env, stdin=b"data")
c.result("spooler's account", res, rc=0, out="data", err="")
out = script_output()
c.check("runs as root", "uid=0 euid=0" in out, out)
# (A shell script sees its own path as $0: the kernel hands the interpreter
# the script's path in place of the argument 0 it was given.)
c.check("arguments in order", "\narg=-w132\narg=two words\narg=-Pq\n" in out, out)
envs = sorted(l[4:] for l in out.splitlines() if l.startswith("env:") and not l.startswith("env:PWD="))
c.check("clean environment, fixed path",
        "PATH=/usr/bin:/bin:/usr/sbin:/sbin" in envs and "printer=office" in envs and "LANG=C" in envs
        and not any(e.startswith(("FOO=", "LD_LIBRARY_PATH=", "BASH_ENV=", "IFS=")) for e in envs), envs)
res = run([WRAP, "x"], stdin=b"root\n")
c.result("root", res, rc=0, out="root\n")
script_output()
res = run([WRAP, "x"], user="ann", stdin=b"")
c.result("ordinary user refused", res, rc=4, out="",
         err="halvern_filter: only the print spooler may run this filter\n")
c.equal("ordinary user: script not run", script_output(), "")

untrusted = [
    ("script writable by others", 0o757, 0),
    ("root's script writable by its group", 0o775, 0),
    ("a user's script writable by its group", 0o775, 1000),
    ("script owned by a user", 0o755, 1000),
]
for name, mode, owner in untrusted:
    install_script(mode, 0)
    os.chown(SCRIPT, owner, owner)
    os.chmod(SCRIPT, mode)
    res = run([WRAP], user="daemon", stdin=b"")
    c.result(name, res, rc=4, out="",
             err=f"halvern_filter: {SCRIPT} is not owned by root or is writable by others\n")
    c.equal(f"{name}: not run", script_output(), "")

REFUSED = f"halvern_filter: {SCRIPT} was refused: "
ANNS = "/run/ann-folder"
STICKY = "/run/sticky-folder"


def bin_owned_by_ann():
    os.chown(BIN, ANN.pw_uid, ANN.pw_gid)
    return lambda: os.chown(BIN, 0, 0)


def bin_open_to_all():
    os.chmod(BIN, 0o777)
    return lambda: os.chmod(BIN, 0o755)


def script_linked_into(folder, mode, owner):
    """The script moved to folder (made with mode) as owner's, and a link
    to it in its place."""
    def change():
        os.makedirs(folder, exist_ok=True)
        os.chown(folder, owner, owner)
        os.chmod(folder, mode)
        shutil.move(SCRIPT, f"{folder}/script.sh")
        os.chown(f"{folder}/script.sh", ANN.pw_uid, ANN.pw_gid)
        os.symlink(f"{folder}/script.sh", SCRIPT)

        def undo():
            os.unlink(SCRIPT)
            shutil.move(f"{folder}/script.sh", SCRIPT)
            os.chown(SCRIPT, 0, 0)
            os.rmdir(folder)
        return undo
    return change


folder_faults = [
    # name, the change (gives back its undo), what the refusal says after the path
    ("the script's folder is a user's", bin_owned_by_ann,
     f"the folder {BIN} on its way belongs to ann and has mode 0755"),
    ("the script's folder is open to all", bin_open_to_all,
     f"the folder {BIN} on its way belongs to root and has mode 0777"),
    ("the script a link into a user's folder", script_linked_into(ANNS, 0o755, ANN.pw_uid),
     f"the folder {ANNS} on its way belongs to ann and has mode 0755"),
    ("the script a link to a user's file in a sticky folder", script_linked_into(STICKY, 0o1777, 0),
     f"{STICKY}/script.sh, of ann, lies in a folder others may write"),
]
for name, change, said in folder_faults:
    install_script()
    undo = change()
    try:
        res = run([WRAP], user="daemon", stdin=b"")
        c.result(name, res, rc=4, out="", err=REFUSED + said + "\n")
        c.equal(f"{name}: not run", script_output(), "")
    finally:
        undo()

# Run directly by a caller with its own file mask, SIGPIPE, SIGHUP and the
# C library's own two real-time signals ignored (those through the system
# call: the library refuses them) and HUP, INT, ALRM and TERM blocked: the
# script gets the mask with 022 added, every signal at its default and none
# blocked.
CALLER = """import ctypes, os, signal, struct, sys
os.umask(int(sys.argv[1], 8))
for s in (signal.SIGPIPE, signal.SIGHUP):
    signal.signal(s, signal.SIG_IGN)
# rt_sigaction by machine; the kernel's action begins with its handler there.
number = {"x86_64": 13, "aarch64": 134}[os.uname().machine]
ignore = struct.pack("QQQQ", 1, 0, 0, 0)
for s in (32, 33):
    assert ctypes.CDLL(None).syscall(number, s, ignore, None, 8) == 0
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP, signal.SIGINT, signal.SIGALRM, signal.SIGTERM})
os.execv(sys.argv[2], sys.argv[2:])
"""
STATE_SCRIPT = ("#!/bin/sh\n{ umask; grep -E '^Sig(Ign|Blk)' /proc/self/status | cut -f2; } > "
                + OUT + "\nexec cat\n")
with open(SCRIPT, "w") as f:
    f.write(STATE_SCRIPT)
os.chmod(SCRIPT, 0o755)
for caller_mask, script_mask in (("000", "0022"), ("077", "0077"), ("027", "0027"), ("002", "0022")):
    name = f"caller's umask {caller_mask}"
    res = run(["python3", "-c", CALLER, caller_mask, WRAP], user="daemon", stdin=b"")
    c.result(name, res, rc=0, err="")
    c.equal(f"{name}: the script's mask and signals", script_output().split(),
            [script_mask, "0" * 16, "0" * 16])

# A caller that leaves interval timers running (one that fired while its
# signal was blocked, so it is pending), supplementary groups of its own and
# no home or shell: the script starts with no timer running and no signal
# pending, root's groups, and root's home and shell.
TIMERS_CALLER = """import os, pwd, signal, sys, time
d = pwd.getpwnam("daemon")
os.setgroups([d.pw_gid, 4321, 4322])
os.setresgid(d.pw_gid, d.pw_gid, d.pw_gid)
os.setresuid(d.pw_uid, d.pw_uid, d.pw_uid)
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})
for timer in (signal.ITIMER_VIRTUAL, signal.ITIMER_PROF):
    signal.setitimer(timer, 3600)
signal.setitimer(signal.ITIMER_REAL, 0.001)
while signal.SIGALRM not in signal.sigpending():
    time.sleep(0.001)
signal.setitimer(signal.ITIMER_REAL, 3600)
os.execve(sys.argv[1], [sys.argv[1]], {})
"""
# A script in Python: the timers outlive exec, but not a shell's fork.
TIMERS_SCRIPT = ("#!/usr/bin/python3\nimport os, signal, sys\n"
                 "status = dict(l.split(':', 1) for l in open('/proc/self/status'))\n"
                 "with open('" + OUT + "', 'w') as f:\n"
                 "    print(*(int(signal.getitimer(t)[0] > 0) for t in (signal.ITIMER_REAL, "
                 "signal.ITIMER_VIRTUAL, signal.ITIMER_PROF)), file=f)\n"
                 "    print(*sorted(int(g) for g in status['Groups'].split()), file=f)\n"
                 "    print(status['SigPnd'].strip(), status['ShdPnd'].strip(), file=f)\n"
                 "    print(*(os.environ.get(k) for k in ('HOME', 'LOGDIR', 'SHELL')), file=f)\n")
with open(SCRIPT, "w") as f:
    f.write(TIMERS_SCRIPT)
os.chmod(SCRIPT, 0o755)
res = run(["python3", "-c", TIMERS_CALLER, WRAP], stdin=b"")
c.result("caller's timers, groups and environment", res, rc=0, err="")
root_groups = sorted(os.getgrouplist("root", 0))
c.equal("the script's timers, groups, pending signals, home and shell",
        script_output().splitlines(),
        ["0 0 0", " ".join(map(str, root_groups)), "0" * 16 + " " + "0" * 16,
         f"{pwd.getpwuid(0).pw_dir} {pwd.getpwuid(0).pw_dir} /bin/sh"])

install_script(0o644)
res = run([WRAP], user="daemon", stdin=b"")
c.result("script not executable", res, rc=4, out="", err=EXEC_ERR % "Permission denied")
os.unlink(SCRIPT)
res = run([WRAP], user="daemon", stdin=b"")
c.result("missing script", res, rc=4, out="", err=EXEC_ERR % "No such file or directory")
c.report()
