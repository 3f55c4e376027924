#!/usr/bin/env python3
"""halvern_filter as a real spooler runs it (argument: lprng or bsd): root's
filter script keeps the spooler's file mask with 022 added, gets the
spooler's filter variables with the spooler's values and none that steers
root, and starts with every signal at its default and none blocked. The
same probe script run by the spooler directly, without the filter, tells
what the spooler gives. A script the filter refuses ends the job with the
reason where the spooler shows a filter's messages."""
import os
import pwd
import shutil
import socket
import subprocess

from spooler_common import KIND
from e2e import BIN, Checker, read_text, run, wait_until

c = Checker()
SPOOLER = os.path.join(os.environ["CORVANE_SRC"], "tests", "lib", "spooler.sh")
SCRIPT = f"{BIN}/halvern_filter.sh"
PROBES = "/run/filter-probes"
ROOT_HOME = pwd.getpwuid(0).pw_dir
# The probe script: records its file mask, signal state, the mode of a file
# it makes and its environment (NUL-separated), then takes the job.
PROBE = f"""#!/bin/sh
# Test probe of the site's filter script: what it was given.
rec={PROBES}/$(basename "$0")
rm -f "$rec.made"
: > "$rec.made"
{{ echo "umask $(umask)"; echo "made $(stat -c %a "$rec.made")";
  grep -E '^Sig(Ign|Blk)' /proc/self/status; }} > "$rec.tmp"
env -0 > "$rec.env"
mv "$rec.tmp" "$rec.state"
cat >/dev/null
exit 0
"""
# The variables a spooler gives its filters that reach root's script.
SPOOLER_VARIABLES = ("PRINTCAP_ENTRY", "SPOOL_DIR", "CONTROL_DIR", "HF", "DATAFILES", "CONTROL",
                     "PRINTER", "USER", "LOGNAME", "printer", "user", "title", "request_id",
                     "TZ", "LANG", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
                     "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                     "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION")
# Put in the spooler's own environment: what lpd passes on of it (BSD lpd
# all of it, LPRng its locale) must not steer root.
SPOOLER_ENV = {"LANG": "C.UTF-8", "TZ": "UTC", "LC_TIME": f"{PROBES}/locale",
               "NLSPATH": f"{PROBES}/%N", "LOCPATH": PROBES, "GCONV_PATH": PROBES,
               "MALLOC_ARENA_MAX": "1", "PROBE_MARK": "from lpd"}
# The shell's own variables, not the caller's.
SHELL_OWN = ("PWD", "OLDPWD", "SHLVL", "_")
# BSD lpd's log file, which takes its filters' messages (LPRng keeps them
# in the queue's status, which lpq -L shows). lpd opens it, never makes it.
LOG = f"{PROBES}/spooler.log"
# The log file the queues this suite makes name (LPRng and BSD lpd write a
# filter's messages there only when the file is there; neither makes it).
PRODUCT_LOG = "/usr/adm/lpd-errs"


class SystemLog:
    """The sandbox's /dev/log (its /dev is its own): every datagram sent
    there, as text."""

    def __init__(self):
        if os.path.exists("/dev/log"):
            os.unlink("/dev/log")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind("/dev/log")
        os.chmod("/dev/log", 0o666)
        self.sock.setblocking(False)
        self.lines = []

    def text(self):
        while True:
            try:
                self.lines.append(self.sock.recv(65536).decode("latin-1"))
            except BlockingIOError:
                return "\n".join(self.lines)


def record(name):
    """(state lines, environment) the probe named name left; None while it
    has left none."""
    state = read_text(f"{PROBES}/{name}.state")
    if state is None:
        return None
    with open(f"{PROBES}/{name}.env", "rb") as f:
        env = dict(e.decode("latin-1").split("=", 1) for e in f.read().split(b"\0") if e)
    return dict(line.split(None, 1) for line in state.splitlines()), env


def printed(queue, name):
    """Prints a job through queue and waits for the probe's record."""
    for ext in (".state", ".env"):
        if os.path.exists(f"{PROBES}/{name}{ext}"):
            os.unlink(f"{PROBES}/{name}{ext}")
    r = run(["lpr", f"-P{queue}"], user="ann", stdin=b"a job\n")
    c.result(f"{queue}: lpr", r, rc=0)
    return wait_until(lambda: record(name), 60)


def setup():
    # Sticky and open to all: the spooler's account records the plain run.
    os.makedirs(PROBES, exist_ok=True)
    os.chmod(PROBES, 0o1777)
    with open(LOG, "w"):
        pass
    os.chmod(LOG, 0o666)
    for path in (SCRIPT, f"{PROBES}/plain.sh"):
        with open(path, "w") as f:
            f.write(PROBE)
        os.chmod(path, 0o755)
    subprocess.run(["useradd", "-M", "ann"], capture_output=True)
    log = f":lf={LOG}" if KIND == "bsd" else ""
    if os.path.exists(PRODUCT_LOG):
        os.unlink(PRODUCT_LOG)
    # rq: a queue's log file as the suite's queues name it.
    printcap = (f"fq:lp=/dev/null:sd=/var/spool/lpd/fq{log}:sh:mx#0:if={BIN}/halvern_filter\n"
                f"rq:lp=/dev/null:sd=/var/spool/lpd/rq:lf={PRODUCT_LOG}:sh:mx#0"
                f":if={BIN}/halvern_filter\n"
                f"pq:lp=/dev/null:sd=/var/spool/lpd/pq:sh:mx#0:if={PROBES}/plain.sh\n")
    r = subprocess.run(["bash", SPOOLER, "start", KIND, "--printcap"], input=printcap.encode(),
                       capture_output=True, env=dict(os.environ, **SPOOLER_ENV))
    if not c.equal("spooler started", r.returncode, 0):
        print(r.stdout, r.stderr)
        c.report()


def spooler_runs_it():
    plain = printed("pq", "plain.sh")
    got = printed("fq", "halvern_filter.sh")
    if not c.check("both probes ran", plain and got, (plain, got)):
        return
    (pstate, penv), (state, env) = plain, got
    spooler_mask = int(pstate["umask"], 8)
    c.equal("the spooler's mask with 022 added", state["umask"], f"{spooler_mask | 0o022:04o}")
    c.equal("a file the script makes", state["made"], f"{0o666 & ~(spooler_mask | 0o022):o}")
    c.equal("no signal ignored or blocked (the spooler's: "
            f"{pstate['SigIgn:'].strip()}/{pstate['SigBlk:'].strip()})",
            (state["SigIgn:"].strip(), state["SigBlk:"].strip()), ("0" * 16, "0" * 16))
    given = {k for k in penv if k in SPOOLER_VARIABLES and not (k == "LC_TIME" and "/" in penv[k])}
    c.equal("the spooler's variables reach the script", sorted(given - set(env)), [])
    # The spooler's own values: for this queue and job where they name them.
    same = {k: penv[k] for k in given if k in ("USER", "LOGNAME", "LANG", "TZ", "LC_ALL")}
    c.equal("values given by the job and the spooler", {k: env.get(k) for k in same}, same)
    if KIND == "lprng":
        c.check("LPRng's queue entry, spool folder, job and files",
                env.get("PRINTCAP_ENTRY", "").startswith("fq") and
                f":if={BIN}/halvern_filter" in env.get("PRINTCAP_ENTRY", "") and
                env.get("SPOOL_DIR") == "/var/spool/lpd/fq" and env.get("PRINTER") == "fq" and
                "\nQ=fq\n" in env.get("HF", "") and
                env.get("DATAFILES", "").startswith("df"), env)
    # Root's whether or not the spooler gave them.
    fixed = {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin", "HOME": ROOT_HOME, "LOGDIR": ROOT_HOME,
             "SHELL": "/bin/sh"}
    c.equal("search path, home and shell are root's", {k: env.get(k) for k in fixed}, fixed)
    extra = sorted(k for k in env if k not in SPOOLER_VARIABLES and k not in fixed
                   and k not in SHELL_OWN)
    c.equal("nothing else of the caller's", extra, [])
    c.check("a locale that names a file is left out", "LC_TIME" not in env, env.get("LC_TIME"))


def refusal_shown(syslog):
    """A script its group may write is refused: the job does not print and
    the reason is in the system log, also for a queue whose log file is
    not there (as the suite's queues name it), and where the spooler keeps
    a filter's messages."""
    os.chmod(SCRIPT, 0o775)
    said = f"halvern_filter: {SCRIPT} is not owned by root or is writable by others"
    logged = f"{SCRIPT} is not owned by root or is writable by others"
    if os.path.exists(f"{PROBES}/halvern_filter.sh.state"):
        os.unlink(f"{PROBES}/halvern_filter.sh.state")
    # The queue as the suite makes it first: no other refusal is logged yet.
    syslog.lines = []
    r = run(["lpr", "-Prq"], user="ann", stdin=b"a refused job\n")
    c.result("refused job of a queue without its log file: lpr", r, rc=0)
    c.check("without the queue's log file: the reason is in the system log",
            wait_until(lambda: logged in syslog.text(), 60), syslog.text())

    r = run(["lpr", "-Pfq"], user="ann", stdin=b"a refused job\n")
    c.result("refused job: lpr", r, rc=0)

    def shown():
        if KIND == "lprng":
            return said in run(["lpq", "-L", "-Pfq"]).out
        return said in (read_text(LOG) or "")
    c.check("the refusal's reason is shown", wait_until(shown, 60),
            run(["lpq", "-L" if KIND == "lprng" else "-l", "-Pfq"]).out + (read_text(LOG) or ""))
    c.check("refused job: the script did not run",
            not os.path.exists(f"{PROBES}/halvern_filter.sh.state"))
    os.chmod(SCRIPT, 0o755)


syslog = SystemLog()
setup()
with c.case("the spooler runs the filter"):
    spooler_runs_it()
with c.case("a refusal under the spooler"):
    refusal_shown(syslog)
shutil.rmtree(PROBES, ignore_errors=True)
c.report()
