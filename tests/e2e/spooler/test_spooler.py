#!/usr/bin/env python3
"""Print devices and queues against a real spooler (argument: lprng or bsd):
creation with its files, owners, modes, device node and printcap block; a
job through the queue; listing, refusals, removal back to the old printcap;
concurrent and killed queue creations; BOOTP entries."""
import os
import pwd
import random
import re
import signal
import stat
import subprocess
import time

from spooler_common import (DASH, FORMS, KIND, PRINTCAP, SPOOL, blocks, known, lpc, marker,
                            read_bytes, start_spooler)
from e2e import BIN, Checker, run  # noqa: E402 (put on the path by spooler_common)

OWNER = "lp" if KIND == "bsd" else "daemon"
c = Checker()


def cmd(name, *args, **kw):
    return run([f"{BIN}/{name}", *args], **kw)


def expected_block(queue, device, aliases, description, stamp):
    names = queue + ("|" + aliases.replace(",", "|") if aliases else "")
    return (DASH + marker("Start", queue) + "#\n"
            + f"# Printer Description: {description}\n" + "#\n" + f"# Added on\t   : {stamp}"
            + DASH + f"{names}:\\\n" + f"\t:lp=/dev/.{device}:\\\n"
            + "\t:mx#0:pw#0:ph#0:sh:lf=/usr/adm/lpd-errs:\\\n"
            + "\t:if=/usr/corvane/bin/halvern_filter:\\\n"
            + f"\t:sd=/var/spool/corvane/vir_queues/{queue}:\n" + "#\n"
            + marker("End", queue) + DASH)


def owner_mode(path):
    st = os.lstat(path)
    return pwd.getpwuid(st.st_uid).pw_name, stat.S_IMODE(st.st_mode)


def forms(*args):
    return run([FORMS, *args])


def check_status_page():
    """The queue-status page shows the spooler's status lines: LPRng's "lpc
    status all", BSD's "lpc status" with each tab line indented."""
    driver = os.path.join(os.environ.get("CORVANE_BUILD", ""), "tests", "e2e", "spooler",
                          "spooler_status_driver")
    r = run([driver])
    c.result("status page", r, rc=0)
    raw = lpc("status", "all") if KIND == "lprng" else lpc("status")
    want = ["title: Queue status"]
    for line in raw.splitlines():
        want.append("     " + " " + line[1:] if line.startswith("\t") else line)
    got = r.out.splitlines()
    # LPRng's status has a changing job count column only when jobs move.
    c.equal("status page rows", got, want)
    c.check("status page names q1", any("q1" in line for line in got), r.out)


def main():
    start_spooler(c)
    before = read_bytes(PRINTCAP)

    # ---- a parallel device -------------------------------------------------
    r = cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp0")
    c.result("mkvntdev", r, rc=0)
    c.check("mkvntdev message", "Device lp1 was installed successfully.\n" in r.err, r.err)
    # The folders on the way to every device and queue are root's.
    for d in (SPOOL, f"{SPOOL}/vir_devices"):
        c.equal(f"{d} owner and mode", owner_mode(d), ("root", 0o755))
    c.equal("device file", read_bytes(f"{SPOOL}/vir_devices/lp1"),
            "device_name=lp1\ntransport_type=parallel\nparallel_device=/dev/lp0\nbpp_device=no\n")
    st = os.lstat("/dev/.lp1")
    c.check("device node is a character device", stat.S_ISCHR(st.st_mode))
    c.equal("device node number", st.st_rdev, os.stat("/dev/null").st_rdev)
    c.equal("device node mode", stat.S_IMODE(st.st_mode), 0o666)

    # A second device of that name is refused and changes nothing.
    r = cmd("mkvntdev", "-c", "-d", "lp1", "-par", "-p", "/dev/lp1")
    c.result("duplicate device", r, rc=255)
    c.check("duplicate device message", "Device lp1 already exists" in r.err, r.err)
    c.check("device file kept", "parallel_device=/dev/lp0\n" in read_bytes(f"{SPOOL}/vir_devices/lp1"))

    # ---- a queue on it -------------------------------------------------------
    r = cmd("mkvntque", "-c", "-q", "q1", "-a", "a1,a2", "-b", "Office laser", "-d", "lp1",
            "-p", "hlaser.b", "-s", "passthru")
    c.result("mkvntque", r, rc=0)
    c.check("mkvntque message", "Queue q1 was installed successfully.\n" in r.err, r.err)
    c.equal("queue directory", owner_mode(f"{SPOOL}/vir_queues/q1"), (OWNER, 0o755))
    c.equal("queues directory", owner_mode(f"{SPOOL}/vir_queues"), ("root", 0o755))
    qfile = read_bytes(f"{SPOOL}/vir_queues/q1/.q1")
    for line in ("queue_name=q1\n", "aliases_list=a1,a2\n", "device_name=lp1\n",
                 "pdd=hlaser.b\n", "ds_list=passthru\n"):
        c.check(f"queue file holds {line.strip()}", line in qfile, qfile)
    after = read_bytes(PRINTCAP)
    m = re.search(r"# Added on\t   : (.*\n)", after)
    stamp = m.group(1) if m else "?"
    c.equal("printcap block", after,
            before + expected_block("q1", "lp1", "a1,a2", "Office laser", stamp))
    c.equal("printcap mode", stat.S_IMODE(os.stat(PRINTCAP).st_mode), 0o644)
    c.check("spooler knows q1", known("q1"), lpc("status", "q1"))
    check_status_page()

    # A job printed to the queue reaches the filter of the device.
    jobs = "/var/spool/test-jobs/q1"
    r = run(["/usr/bin/lpr", "-Pq1"], stdin=b"hello through q1\n", timeout=20)
    c.result("lpr", r, rc=0)
    for _ in range(600):
        if os.path.exists(jobs) and "hello through q1" in read_bytes(jobs):
            break
        time.sleep(0.1)
    c.check("job reached the device", os.path.exists(jobs) and "hello through q1" in read_bytes(jobs),
            lpc("status", "q1") + run(["/usr/bin/lpq", "-Pq1"]).out)
    for _ in range(600):
        if "no entries" in run(["/usr/bin/lpq", "-Pq1"]).out or \
                " 0 " in lpc("status", "q1").splitlines()[-1]:
            break
        time.sleep(0.1)

    # ---- refusals ------------------------------------------------------------
    snapshot = read_bytes(PRINTCAP)
    refusals = [
        ("queue already there", ["-q", "q1", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru"]),
        ("bad alias", ["-q", "q2", "-a", "x:y", "-d", "lp1", "-p", "hlaser.b", "-s", "passthru"]),
        ("alias with comma at the end", ["-q", "q2", "-a", "x,", "-d", "lp1", "-p", "hlaser.b",
                                         "-s", "passthru"]),
        ("queue the spooler has", ["-q", "hostlp", "-d", "lp1", "-p", "hlaser.b", "-s",
                                   "passthru"]),
        ("missing device", ["-q", "q3", "-d", "nodev", "-p", "hlaser.b", "-s", "passthru"]),
    ]
    for name, args in refusals:
        r = cmd("mkvntque", "-c", *args)
        c.result(name, r, rc=255)
        c.check(f"{name} says why", "ERROR" in r.err or "not" in r.err, r.err)
        c.equal(f"{name} leaves printcap", read_bytes(PRINTCAP), snapshot)
    c.check("no q2 directory", not os.path.exists(f"{SPOOL}/vir_queues/q2"))

    # The device is in use by q1.
    r = cmd("rmvntdev", "-d", "lp1")
    c.result("remove device in use", r, rc=255)
    c.check("device in use message", "The lp1 device is using the queue q1" in r.err, r.err)
    c.check("device file still there", os.path.exists(f"{SPOOL}/vir_devices/lp1"))

    # A file that is no device is not listed, and mkvntdev names it, but
    # rmvntdev takes it away: nothing else would free its name.
    with open(f"{SPOOL}/vir_devices/bad", "w") as f:
        f.write("device_name=other\n")
    r = cmd("lsvntdev", "-c")
    c.check("invalid device file not listed", r.rc == 0 and "bad" not in r.out, r)
    r = cmd("mkvntdev", "-c", "-d", "bad", "-par", "-p", "/dev/lp0")
    c.result("invalid device file: mkvntdev", r, rc=255)
    c.check("invalid device file: named", "vir_devices/bad is not a file as the commands write "
            "it" in r.err and not os.path.exists("/dev/.bad"), r)
    r = cmd("rmvntdev", "-d", "bad")
    c.result("invalid device file removed", r, rc=0)
    c.check("invalid device file gone", not os.path.exists(f"{SPOOL}/vir_devices/bad"))

    # ---- listing and changing ------------------------------------------------------
    rows = forms("list", "queue", "q1")
    c.result("list queue", rows, rc=0)
    for row in ("title: Information for queue q1", "Queue name|queue_name|q1",
                "Alias list|aliases_list|a1,a2", "Current Device|device_name|lp1",
                "Data stream|ds_list|Passthrough"):
        c.check(f"queue page shows {row}", row in rows.out.splitlines(), rows.out)
    rows = forms("list", "device", "lp1")
    c.result("list device", rows, rc=0)
    c.check("device page", "Transport options|transport_type|Parallel connection"
            in rows.out.splitlines(), rows.out)

    c.result("serial device", cmd("mkvntdev", "-c", "-d", "lp3", "-ser", "-p", "/dev/ttyS0"),
             rc=0)
    r = forms("change", "queue", "q1", "device_name=lp3")
    c.result("change queue device", r, rc=0)
    c.check("change message", "Queue q1 was changed successfully." in r.err, r.err)
    changed = read_bytes(PRINTCAP)
    c.check("printcap block follows the device", "q1|a1|a2:\\\n\t:lp=/dev/.lp3:" in changed
            and "/dev/.lp1" not in changed, changed[len(before):])
    c.equal("one block for q1", blocks(changed), ["q1"])
    c.check("queue file follows", "device_name=lp3\n" in read_bytes(f"{SPOOL}/vir_queues/q1/.q1"))
    c.check("queue started again", known("q1") and
            ("disabled" not in lpc("status", "q1")), lpc("status", "q1"))
    r = forms("change", "device", "lp1", "bpp_device=yes")
    c.result("change device", r, rc=0)
    c.equal("device file changed", read_bytes(f"{SPOOL}/vir_devices/lp1"),
            "device_name=lp1\ntransport_type=parallel\nparallel_device=/dev/lp0\nbpp_device=yes\n")
    r = cmd("rmvntdev", "-d", "lp3")
    c.result("remove device now in use", r, rc=255)

    # ---- removal ---------------------------------------------------------------
    r = cmd("rmvntque", "-q", "q1")
    c.result("rmvntque", r, rc=0)
    c.check("rmvntque message", "Queue q1 was removed successfully.\n" in r.err, r.err)
    c.equal("printcap as before", read_bytes(PRINTCAP), before)
    c.check("queue directory gone", not os.path.exists(f"{SPOOL}/vir_queues/q1"))
    c.check("spooler forgot q1", not known("q1"), lpc("status", "q1"))
    c.result("rmvntdev lp3", cmd("rmvntdev", "-d", "lp3"), rc=0)
    r = cmd("rmvntdev", "-d", "lp1")
    c.result("rmvntdev", r, rc=0)
    c.check("rmvntdev message", "Device lp1 was removed successfully.\n" in r.err, r.err)
    c.check("device file gone", not os.path.exists(f"{SPOOL}/vir_devices/lp1"))
    c.check("device node stays", os.path.exists("/dev/.lp1"))

    # ---- many at once ----------------------------------------------------------
    c.result("device for the crowd", cmd("mkvntdev", "-c", "-d", "lp2", "-par", "-p", "/dev/lp0"),
             rc=0)
    procs = [subprocess.Popen([f"{BIN}/mkvntque", "-c", "-q", f"c{i}", "-d", "lp2", "-p",
                               "hlaser.b", "-s", "passthru"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
             for i in range(20)]
    codes = [p.wait(timeout=120) for p in procs]
    c.equal("20 concurrent queues", codes, [0] * 20)
    text = read_bytes(PRINTCAP)
    names = blocks(text)
    c.check("printcap well-formed", names is not None, text[-2000:])
    c.equal("each queue once", sorted(names or []), sorted(f"c{i}" for i in range(20)))
    c.check("host entry kept", text.startswith(before))
    c.equal("no temporary files left", [n for n in os.listdir("/etc") if n.startswith(".printcap.")],
            [])

    # A creation killed at a random moment leaves the old or the new file.
    random.seed(7)
    for k in range(8):
        old = read_bytes(PRINTCAP)
        p = subprocess.Popen([f"{BIN}/mkvntque", "-c", "-q", f"k{k}", "-d", "lp2", "-p",
                              "hlaser.b", "-s", "passthru"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.0, 0.25))
        p.send_signal(signal.SIGKILL)
        p.wait()
        new = read_bytes(PRINTCAP)
        ok = new == old or (new.startswith(old) and blocks(new[len(old):]) == [f"k{k}"])
        c.check(f"killed creation {k} left a whole file", ok, new[len(old) - 200:])

    # ---- /etc/printcap.local takes the block too -------------------------------------
    with open("/etc/printcap.local", "w") as f:
        f.write("# local additions\n")
    main_before = read_bytes(PRINTCAP)
    c.result("queue with printcap.local", cmd("mkvntque", "-c", "-q", "ql", "-d", "lp2", "-p",
                                               "hlaser.b", "-s", "passthru"), rc=0)
    c.equal("block in printcap.local", blocks(read_bytes("/etc/printcap.local")), ["ql"])
    c.check("block in printcap", "ql" in (blocks(read_bytes(PRINTCAP)) or []))
    c.result("remove queue with printcap.local", cmd("rmvntque", "-q", "ql"), rc=0)
    c.equal("printcap.local as before", read_bytes("/etc/printcap.local"), "# local additions\n")
    c.equal("printcap as before ql", read_bytes(PRINTCAP), main_before)
    os.unlink("/etc/printcap.local")

    # ---- without a spooler command -------------------------------------------------
    os.rename("/usr/sbin/lpc", "/usr/sbin/lpc.away")
    kept = read_bytes(PRINTCAP)
    r = cmd("rmvntque", "-q", "c0")
    c.result("remove without lpc", r, rc=255)
    c.check("missing lpc reported", "failed" in r.err or "Failed" in r.err, r.err)
    c.equal("printcap kept without lpc", read_bytes(PRINTCAP), kept)
    c.check("queue kept without lpc", os.path.exists(f"{SPOOL}/vir_queues/c0/.c0"))
    os.rename("/usr/sbin/lpc.away", "/usr/sbin/lpc")

    # ---- BOOTP entries ------------------------------------------------------------
    with open("/etc/hosts", "a") as f:
        f.write("10.1.2.3 printer1\n")
    with open("/etc/bootptab", "w") as f:
        f.write("# bootptab of the test host\n")
    args = ["-c", "-a", "08005a0c1234", "-g", "10.1.2.1", "-m", "255.255.255.0", "-h",
            "printer1", "-t", "ethernet"]
    r = cmd("mkbootp", *args)
    c.result("mkbootp", r, rc=0)
    want = ("# bootptab of the test host\n"
            "\nprinter1:ht=ethernet:ha=08005a0c1234:ip=10.1.2.3:sm=255.255.255.0:gw=10.1.2.1:\n")
    c.equal("bootptab entry", read_bytes("/etc/bootptab"), want)
    r = cmd("mkbootp", *args)
    c.result("mkbootp duplicate", r, rc=255)
    c.check("duplicate message", "Hostname printer1 is already in bootptab" in r.err, r.err)
    c.equal("bootptab unchanged", read_bytes("/etc/bootptab"), want)

    c.report()


main()
