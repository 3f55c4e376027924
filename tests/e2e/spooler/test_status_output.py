#!/usr/bin/env python3
"""mkvntque and rmvntque against LPRng whose "lpc status" answers in full,
cut short, empty or with other text, each time with exit status 0 (as an lpc
killed in the middle of its output through a pipe, or another spooler's).
In full, a new queue is made and an idle one removed. Otherwise the answer
is reported as one that cannot be read, and nothing changes: no "Queue
already exists", no "Queue is not empty", the printcap and the queue
directories as they were, the queue still known and enabled."""
import os

from spooler_common import read_bytes, start_spooler
from e2e import BIN, Checker, run  # noqa: E402 (put on the path by spooler_common)

SPOOL = "/var/spool/corvane/vir_queues"
PRINTCAP = "/etc/printcap"
LPC = "/usr/sbin/lpc"
REAL_LPC = "/usr/sbin/lpc.real"
MODE = "/tmp/lpc-status-mode"
c = Checker()

# lpc as the spooler installed it, except for "status <queue>", whose
# answer the test chooses; always exit status 0.
WRAPPER = f"""#!/bin/sh
if [ "$1" = status ] && [ -n "$2" ] && [ "$2" != all ]; then
  case "$(cat {MODE})" in
    cut) {REAL_LPC} "$@" | head -n 1; exit 0 ;;
    empty) exit 0 ;;
    other) echo "lpc: status: unexpected reply from lpd"; exit 0 ;;
  esac
fi
exec {REAL_LPC} "$@"
"""


def cmd(name, *args):
    return run([f"{BIN}/{name}", *args])


def set_mode(mode):
    with open(MODE, "w") as f:
        f.write(mode)


def mkque(q):
    return cmd("mkvntque", "-c", "-q", q, "-d", "lp1", "-p", "hlaser.b", "-s", "passthru")


def enabled(q):
    out = run([REAL_LPC, "status", q]).out
    return any(line.startswith(f"{q}@") and "enabled" in line for line in out.splitlines())


start_spooler(c, "lprng")
os.rename(LPC, REAL_LPC)
with open(LPC, "w") as f:
    f.write(WRAPPER)
os.chmod(LPC, 0o755)
set_mode("full")
c.result("device", cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0"), rc=0)

UNREADABLE = 'The output of the system command "/usr/sbin/lpc status {0}" cannot be read.'
answers = ["full", "cut", "empty", "other"]
for answer in answers:
    set_mode("full")
    c.result(f"{answer}: the queue to remove", mkque("q1"), rc=0)
    printcap = read_bytes(PRINTCAP)
    set_mode(answer)
    made, removed = mkque("qn"), cmd("rmvntque", "-q", "q1")
    set_mode("full")
    if answer == "full":
        c.result(f"{answer}: new queue", made, rc=0)
        c.check(f"{answer}: new queue made", os.path.isdir(f"{SPOOL}/qn") and enabled("qn"))
        c.result(f"{answer}: idle queue removed", removed, rc=0)
        c.check(f"{answer}: queue gone", not os.path.exists(f"{SPOOL}/q1"))
        c.result(f"{answer}: clean up", cmd("rmvntque", "-q", "qn"), rc=0)
        continue
    for what, res, q in (("new queue", made, "qn"), ("removal", removed, "q1")):
        c.result(f"{answer}: {what}", res, rc=255)
        c.check(f"{answer}: {what} reports the answer it could not read",
                UNREADABLE.format(q) in res.err, res.err)
        for wrong in ("already exists", "not empty", "was installed successfully",
                      "was removed successfully"):
            c.check(f"{answer}: {what} does not say {wrong!r}", wrong not in res.err, res.err)
    c.equal(f"{answer}: printcap unchanged", read_bytes(PRINTCAP), printcap)
    c.check(f"{answer}: no new queue", not os.path.exists(f"{SPOOL}/qn"))
    c.check(f"{answer}: the queue stays", os.path.isfile(f"{SPOOL}/q1/.q1") and enabled("q1"))
    c.result(f"{answer}: clean up", cmd("rmvntque", "-q", "q1"), rc=0)

c.report()
