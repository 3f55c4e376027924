#!/usr/bin/env python3
"""The server host file means one thing in every program that reads it: a
file that is there but names no server is said in one message, the same in
each, and never taken as this host. The main program's commands then end
with the server-host status (-2), lanscout's update mode with -1, and
netsend prints the job untracked, with a notice and standard error saying
why. No management server runs here: a program that wrongly went on to
this host would say it is connecting."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["CORVANE_SRC"], "tests/e2e/printpath"))
from spine import BIN, ETC, Checker, env, install_main_menu, run  # noqa: E402
from pplib import PrintServer  # noqa: E402
from e2e import read_text  # noqa: E402

HOSTFILE = f"{ETC}/qv_server_hostname"
MESSAGE = (f"ERROR: The server host file {HOSTFILE} names no Corvane server: it needs a line "
           "qv_server_host=<host>, with nothing before the name, no blank before the \"=\", and a "
           "host after it. Name the server with -S or mend the file.\n")
UNTRACKED = "Your file will be printed; but, you will not\nreceive End-of-job notification.\n"
WORK = "/tmp/server_host_file"
os.makedirs(WORK, exist_ok=True)
DB = f"{WORK}/one.db"
with open(DB, "w") as f:
    f.write("10.1.0.7 1 public private\n")

c = Checker()
install_main_menu()
E = env()
ps = PrintServer("--no-raw")
jobs = 0

# Files that name no server: the key with a blank before "=" or before the
# name, an empty value on the first line that has the key, no key at all,
# nothing at all.
files = [
    ("blank before =", "qv_server_host =127.0.0.1\n"),
    ("leading blank", " qv_server_host=127.0.0.1\n"),
    ("empty value first", "qv_server_host=\nqv_server_host=127.0.0.1\n"),
    ("blanks for a value", "qv_server_host=  \t\n"),
    ("other names only", "# the server\nserver_host=127.0.0.1\n"),
    ("empty file", ""),
]
for name, text in files:
    with open(HOSTFILE, "w") as f:
        f.write(text)
    # The main program: a command that needs the server and one that
    # connects because the file is there.
    for argv in (["lsvntprt"], ["mkvntdev", "-c"]):
        r = run([f"{BIN}/{argv[0]}"] + argv[1:], env=E, timeout=60)
        what = f"{name}: {argv[0]}"
        c.result(what, r, rc=254)
        c.check(f"{what}: the message", MESSAGE in r.err, repr(r))
        c.check(f"{what}: no connection", "Connecting" not in r.err, repr(r))
    # "-NS" leaves the file unread.
    r = run([f"{BIN}/mkvntdev", "-NS", "-c"], env=E, timeout=60)
    c.check(f"{name}: -NS", MESSAGE not in r.err and "flag -d not present" in r.err, repr(r))

    r = run([f"{BIN}/lanscout", "-a", DB], env=E, timeout=60)
    c.result(f"{name}: lanscout -a", r, rc=255, out="", err=MESSAGE)

    # netsend: the job prints untracked; standard error and the notice in
    # the log say why.
    log = f"{WORK}/netsend-{jobs}.log"
    data = f"job of {name}\n".encode()
    r = run([f"{BIN}/netsend", "-u", "ann", "-l", log, "127.0.0.1"], env=E, stdin=data,
            timeout=120)
    jobs += 1
    c.result(f"{name}: netsend", r, rc=0, out="")
    c.check(f"{name}: netsend's standard error", MESSAGE in r.err, repr(r))
    logged = read_text(log) or ""
    c.check(f"{name}: netsend's notice", MESSAGE in logged and UNTRACKED in logged, logged)
    c.check(f"{name}: the job printed",
            ps.wait_for(lambda: data in ps.conn_bytes(jobs)), ps.conn_bytes(jobs))

ps.stop()
os.remove(HOSTFILE)
c.report()
