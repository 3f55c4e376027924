#!/usr/bin/env python3
"""Start-up instructions (callgrind) of the command form mkvntque -c, failing
(the device flag missing) and succeeding (a queue made from its flags, no
status display), against "lpc help" of the installed LPRng, in the sandbox
with a real LPRng running. A set-uid program is measured as an unprivileged
copy (valgrind does not run set-uid programs as such); the launcher's share
before it executes the main program is shown apart, and the failing command
as the user starts it (launcher and main program together) is set against
lpc. Says whether the status tables were read. Prints figures; never fails."""
import os
import re
import shutil
import stat
import subprocess

BIN = "/usr/corvane/bin"
SRC = os.environ.get("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
SPOOLER = os.path.join(SRC, "tests/lib/spooler.sh")
WORK = "/tmp/bench-startup"
ENV = dict(os.environ, LANG="C")
for name in ("DISPLAY", "LC_ALL", "LC_MESSAGES"):
    ENV.pop(name, None)


def unprivileged(path, name):
    """The program itself, or a copy without its set-uid bit."""
    if not os.stat(path).st_mode & (stat.S_ISUID | stat.S_ISGID):
        return path
    copy = os.path.join(WORK, name)
    shutil.copyfile(path, copy)
    os.chmod(copy, 0o755)
    return copy


def callgrind(label, argv):
    """Instructions of one run, its status and whether it read the status
    tables."""
    out = os.path.join(WORK, f"callgrind.{label}")
    r = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + argv,
                       env=ENV, capture_output=True, text=True)
    text = open(out, encoding="latin-1").read() if os.path.exists(out) else ""
    m = re.search(r"^(?:summary|totals):\s*(\d+)", text, re.M)
    instructions = int(m.group(1)) if m else 0
    tables = re.search(r"^c?fn=\(\d+\) .*load_status_tables", text, re.M) is not None
    return instructions, r.returncode, tables


def launcher_share(argv):
    """Instructions of the launcher before it executes the set-uid main
    program, which callgrind does not follow: the part it writes at the
    exec (none when it followed the exec after all)."""
    out = os.path.join(WORK, "callgrind.launcher")
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                    f"--callgrind-out-file={out}"] + argv, env=ENV, capture_output=True)
    text = open(out, encoding="latin-1").read() if os.path.exists(out) else ""
    m = re.search(r"^(?:summary|totals):\s*(\d+)", text, re.M)
    ran = re.search(r"^c?ob=\(\d+\) .*/bin/vntprt$", text, re.M)
    return int(m.group(1)) if m and ran else 0


def main():
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: no figures")
        return
    os.makedirs(WORK, exist_ok=True)
    if subprocess.run([SPOOLER, "start", "lprng"], capture_output=True).returncode != 0:
        print("LPRng did not start: no figures")
        return
    subprocess.run([f"{BIN}/mkvntdev", "-NS", "-c", "-d", "lp1", "-ser", "-p", "/dev/ttyS0"],
                   env=ENV, capture_output=True)
    lpc = unprivileged("/usr/sbin/lpc", "lpc")
    main_program = unprivileged(f"{BIN}/vntprt.Char", "mkvntque")
    if main_program == f"{BIN}/vntprt.Char":
        main_program = os.path.join(WORK, "mkvntque")
        os.symlink(f"{BIN}/vntprt.Char", main_program)
    base, _, _ = callgrind("lpc", [lpc, "help"])
    runs = [
        ("mkvntque -c, device flag missing", [main_program, "-NS", "-c", "-q", "office"]),
        ("mkvntque -c, queue made", [main_program, "-NS", "-c", "-q", "q1", "-d", "lp1",
                                     "-p", "hlaser.b", "-s", "pcl"]),
    ]
    print(f"{'lpc help (LPRng)':36s} {base:>12,d} instructions")
    counts = []
    for i, (label, argv) in enumerate(runs):
        n, status, tables = callgrind(f"run{i}", argv)
        counts.append(n)
        ratio = n / base if base else 0
        print(f"{label:36s} {n:>12,d} instructions  {ratio:5.2f} x lpc  status {status}  "
              f"status tables {'read' if tables else 'not read'}")
    launcher = launcher_share([f"{BIN}/mkvntque", "-NS", "-c", "-q", "office"])
    print(f"{'launcher vntprt before its exec':36s} {launcher:>12,d} instructions")
    # What the user's failing command costs: the launcher, then the main program.
    whole = launcher + counts[0]
    ratio = whole / base if base else 0
    print(f"{'mkvntque -c failing, as started':36s} {whole:>12,d} instructions  {ratio:5.2f} x lpc")


if __name__ == "__main__":
    main()
