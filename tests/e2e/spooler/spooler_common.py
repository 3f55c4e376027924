"""Helpers shared by the spooler's end-to-end tests: the spooler a test runs
against (its first argument, lprng or bsd; LPRng without one), the store's
paths, the commands' environment, files as they are on disk, the queues'
printcap blocks, what lpc and lpr tell of a queue, a traced run of a
command and a run killed at one of its calls, and the stand-in lpc.
Importing it runs nothing."""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("CORVANE_SRC", ""), "tests", "lib"))
from e2e import BIN, Result, read_text, run, wait_until  # noqa: E402

KIND = sys.argv[1] if len(sys.argv) > 1 else "lprng"
HERE = os.path.dirname(os.path.abspath(__file__))
SPOOL = "/var/spool/corvane"
QUEUES = f"{SPOOL}/vir_queues"
PRINTCAP = "/etc/printcap"
# Where the test spooler's filters leave the jobs they print, a file per queue.
JOBS = "/var/spool/test-jobs"
RECORDS = "/var/lib/corvane/unfinished"
ENV = {"LANG": "C", "LC_MESSAGES": None, "LC_ALL": None, "DISPLAY": None,
       "ASAN_OPTIONS": "detect_leaks=0"}
# The driver of the engine's change and list pages (built with the tests).
FORMS = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests", "e2e", "spooler",
                     "spooler_forms_driver")
# The dashed line that frames a queue's printcap block.
DASH = "#" + "-" * 56 + "\n"
# A rename as strace shows it, whichever call the C library uses.
RENAME = r"rename(at2?)?\("


def start_spooler(c, kind=KIND):
    """Starts the spooler in the sandbox; the test ends when it does not."""
    r = subprocess.run([os.path.join(HERE, "..", "..", "lib", "spooler.sh"), "start", kind],
                       capture_output=True, text=True)
    if not c.equal("spooler started", r.returncode, 0):
        print(r.stdout, r.stderr)
        c.report()


def command(name, *args):
    """The argument vector of an installed command run without a server."""
    return [f"{BIN}/{name}", "-NS", *args]


def cmd(name, *args, user=None):
    """Runs an installed command without a server, in the commands'
    environment."""
    return run(command(name, *args), env=ENV, user=user)


def bounded(argv, limit, user=None):
    """Runs argv in the commands' environment; a Result with status None
    when it did not end within limit seconds (it was waiting for something
    it must not wait for)."""
    try:
        return run(argv, env=ENV, timeout=limit, user=user)
    except subprocess.TimeoutExpired:
        return Result(None, "", f"did not end within {limit} s")


def make_queue(q, d="lp1", aliases=None):
    """mkvntque's command form for queue q on device d."""
    extra = ["-a", aliases] if aliases else []
    return command("mkvntque", "-c", "-q", q, *extra, "-d", d, "-p", "hlaser.b", "-s",
                   "passthru")


def change_queue(q, d):
    """chvntque's change of the queue's device, through the engine's change
    page as chvntque runs it."""
    return [FORMS, "change", "queue", q, f"device_name={d}"]


def read_bytes(path):
    """The file's bytes as text, one character per byte."""
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def raw(path):
    """A file's text with its line ends as they are."""
    with open(path, newline="") as f:
        return f.read()


def marker(which, queue):
    """The Start or End line of the queue's printcap block."""
    return f"# >>>>>>>>>>>> {which} of entry for {queue} <<<<<<<<<<<<<\n"


def block_of(text, queue):
    """The queue's block in a printcap text, its frame lines included; ""
    when it has none."""
    if marker("Start", queue) not in text or marker("End", queue) not in text:
        return ""
    start = text.rindex(DASH, 0, text.index(marker("Start", queue)))
    end = text.index(marker("End", queue)) + len(marker("End", queue))
    return text[start:end + (len(DASH) if text.startswith(DASH, end) else 0)]


def blocks(text):
    """The names of the queues whose blocks a printcap text holds, each framed
    as the commands write it; None when a frame is broken."""
    found = []
    lines = text.splitlines(keepends=True)
    i = 0
    while i < len(lines):
        m = re.match(r"# >>>>>>>>>>>> Start of entry for (\S+) <<<<<<<<<<<<<\n$", lines[i])
        if not m:
            if "of entry for" in lines[i]:
                return None
            i += 1
            continue
        q = m.group(1)
        if i == 0 or lines[i - 1] != DASH or i + 13 >= len(lines):
            return None
        if lines[i + 12] != marker("End", q) or lines[i + 13] != DASH:
            return None
        found.append(q)
        i += 14
    return found


def lpc(*args):
    return run(["/usr/sbin/lpc", *args]).out


def switches(name):
    """(printing, spooling) of the entry the name reaches (its own or an
    alias) as lpc status shows them; None when unknown."""
    out = lpc("status", name)
    if KIND == "bsd":
        m = re.search(r"queuing is (\w+)\n\tprinting is (\w+)", out)
        return (m.group(2) == "enabled", m.group(1) == "enabled") if m else None
    m = re.search(r"^\S+@\S+\s+(\w+)\s+(\w+)", out, re.M)
    return (m.group(1) == "enabled", m.group(2) == "enabled") if m else None


def known(name):
    """True when the spooler has an entry the name reaches (its own or an
    alias)."""
    out = lpc("status", name)
    if KIND == "bsd":
        return out.startswith(f"{name}:")
    return "@" in out and "does not exist" not in out and "not found" not in out


def idle(name):
    """True when lpc status shows the queue holding no job, as the queue
    commands read it before they remove or move a queue."""
    out = lpc("status", name)
    if KIND == "bsd":
        return "no entries" in out
    m = re.search(r"^\S+@\S+\s+\w+\s+\w+\s+(\d+)\s", out, re.M)
    return bool(m) and m.group(1) == "0"


def prints(queue, text):
    """True once a job printed through the queue reached its device's filter
    and the spooler has taken it off the queue (a job still held after its
    filter ended keeps the queue busy for the next queue command)."""
    r = run(["/usr/bin/lpr", f"-P{queue}"], stdin=text.encode(), timeout=30)
    return (r.rc == 0 and wait_until(lambda: text in (read_text(f"{JOBS}/{queue}") or ""), 60)
            and wait_until(lambda: idle(queue), 60))


def trace(argv):
    """The system calls of one run of argv (its own process only), with the
    paths of descriptors (strace -y)."""
    path = "/tmp/spooler.trace"
    full = dict(os.environ, LANG="C")
    full.pop("DISPLAY", None)
    subprocess.run(["strace", "-y", "-o", path, *argv], capture_output=True, env=full)
    with open(path, encoding="latin-1") as f:
        calls = [line for line in f.read().splitlines() if not line.startswith(("---", "+++"))]
    os.unlink(path)
    return calls


def named(path):
    """A pattern of the file path as a traced call names it: relative to a
    directory descriptor (strace -y shows its path), or whole."""
    folder, name = os.path.split(path)
    return (rf'(\d+<{re.escape(folder)}>, "{re.escape(name)}"|"{re.escape(path)}")'
            r'([,)]|$)')


def renamed_to(path):
    """A pattern of the traced call that renames a file to path."""
    return rf"^{RENAME}.*, {named(path)}"


def call_at(calls, pattern):
    """The index of the first traced call that matches pattern; None when
    none does."""
    return next((i for i, line in enumerate(calls) if re.search(pattern, line)), None)


def killed_at(argv, calls, at, within=None):
    """Runs argv under strace, SIGKILLed on entering the call that was the
    at-th (from 0) of the traced run calls: strace counts the invocations
    of each system call on its own. With within (a folder), only the calls
    on that folder's path or descriptor count, where the others are not the
    same in every run. (killed, "call #n")."""
    name = calls[at].split("(", 1)[0]
    counted = [line for line in calls[:at + 1]
               if within is None or f"<{within}>" in line or f'"{within}"' in line]
    nth = sum(1 for line in counted if line.split("(", 1)[0] == name)
    full = dict(os.environ, LANG="C")
    full.pop("DISPLAY", None)
    only = ["-P", within] if within else []
    p = subprocess.run(["strace", "-o", "/dev/null", *only, "-e",
                        f"inject={name}:signal=SIGKILL:when={nth}", *argv],
                       capture_output=True, timeout=120, env=full)
    return p.returncode != 0, f"{name} #{nth}"


def killed_at_call(argv, calls, pattern, after=False, within=None):
    """killed_at on the first traced call that matches pattern (after: on
    the call after it). (killed, how it was cut)."""
    at = call_at(calls, pattern)
    if at is None:
        return False, f"no call {pattern}"
    killed, call = killed_at(argv, calls, at + (1 if after else 0), within)
    return killed, f"{'after' if after else 'at'} {pattern} ({call})"


def install_lpc_standin(script):
    """Binds the shell script over /usr/sbin/lpc for the test; the real lpc
    stays as /run/lpc.real."""
    shutil.copy2("/usr/sbin/lpc", "/run/lpc.real")
    with open("/run/lpc-standin", "w") as f:
        f.write(script)
    os.chmod("/run/lpc-standin", 0o755)
    subprocess.run(["mount", "--bind", "/run/lpc-standin", "/usr/sbin/lpc"], check=True)


# ---- what a stand-in lpc needs when BSD lpc runs as the spooler's account ----------

# BSD lpc's control commands (stop, start, enable, disable, down, up) run as
# the owner of the queue's directory, the spooler's account: a stand-in lpc
# keeps its plan in a folder that account can write, and kills the root
# command that ran it with a set-uid copy of kill (in the sandbox only).
STANDIN_PLANS = "/run/lpc-plans"
ROOT_KILL = "/run/lpc-root-kill"


def standin_tools():
    """Makes the stand-in's plan folder and its set-uid kill."""
    os.makedirs(STANDIN_PLANS, exist_ok=True)
    # Without the sticky bit: the account removes the plans root writes.
    os.chmod(STANDIN_PLANS, 0o777)
    shutil.copy2("/usr/bin/kill", ROOT_KILL)
    os.chown(ROOT_KILL, 0, 0)
    os.chmod(ROOT_KILL, 0o4755)
