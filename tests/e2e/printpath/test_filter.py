#!/usr/bin/env python3
"""halvern_filter: run by LPRng through a queue's if= entry it runs the
filter script as root with the spooler's arguments, a clean environment
and a fixed search path; ordinary users and untrusted scripts are refused."""
import os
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


add_user("ann")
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
    ("script writable by its group", 0o775, 1000),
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

install_script(0o644)
res = run([WRAP], user="daemon", stdin=b"")
c.result("script not executable", res, rc=4, out="", err=EXEC_ERR % "Permission denied")
os.unlink(SCRIPT)
res = run([WRAP], user="daemon", stdin=b"")
c.result("missing script", res, rc=4, out="", err=EXEC_ERR % "No such file or directory")
c.report()
