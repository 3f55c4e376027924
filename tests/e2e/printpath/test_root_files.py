#!/usr/bin/env python3
"""The files the programs open outside the store, as root, with what
another account can put in their place:

- the server host file read the same by every program that names the
  Corvane server from it (the main program's commands, lanscout's update
  mode, netsend), whatever lines come before its server line;
- the server host file and the compiled MIB as a FIFO or as a link into a
  folder another account owns: refused at once, the path named;
- trace files (the main program's and lanscout's), netpty's accounting
  file and job log as a FIFO, a link to a file of root's, or in a folder
  another account owns: refused at once, the path named, nothing written
  into the FIFO or root's file and nothing created in the other's folder."""
import atexit
import os
import shutil
import tempfile

from pplib import BIN, ManagementServer, PrintServer
from e2e import ETC, Checker, read_text, run

ENV = {"LANG": "C", "LC_MESSAGES": None}
HOSTFILE = f"{ETC}/qv_server_hostname"
CMIB = "/etc/corvaned.cmib"
ACCOUNT = 1  # daemon: the account whose folder holds what root is led to
c = Checker()
WORK = tempfile.mkdtemp(prefix="root-files.")
os.chmod(WORK, 0o755)
THEIRS = tempfile.mkdtemp(prefix="root-files-theirs.")
os.chown(THEIRS, ACCOUNT, ACCOUNT)
os.chmod(THEIRS, 0o755)
atexit.register(shutil.rmtree, WORK, True)
atexit.register(shutil.rmtree, THEIRS, True)
SECRET = f"{WORK}/secret"
DB = f"{WORK}/one.db"
with open(DB, "w") as f:
    f.write("10.1.0.7 1 public private\n")
os.makedirs(ETC, exist_ok=True)
held = []  # readers held open on the FIFOs the rows make


def clear(path):
    if os.path.lexists(path):
        os.unlink(path)


def fifo(path):
    """A FIFO with a reader held open: a writer that opened it would not
    wait, and what it wrote would show."""
    clear(path)
    os.mkfifo(path)
    held.append((path, os.open(path, os.O_RDONLY | os.O_NONBLOCK)))


def fifo_bytes():
    """Bytes written into the rows' FIFOs since they were made."""
    got = b""
    for _, fd in held:
        try:
            got += os.read(fd, 4096)
        except BlockingIOError:
            pass
    return got


def release_fifos():
    while held:
        path, fd = held.pop()
        os.close(fd)
        clear(path)


def theirs(name, text):
    """A file of the other account's folder, as that account left it."""
    path = f"{THEIRS}/{name}"
    with open(path, "w") as f:
        f.write(text)
    os.chown(path, ACCOUNT, ACCOUNT)
    return path


def link_to_theirs(path, name, text):
    clear(path)
    os.symlink(theirs(name, text), path)


def link_to_secret(path):
    clear(path)
    os.symlink(SECRET, path)


def hard_link_to_secret(path):
    clear(path)
    os.link(SECRET, path)


def secret():
    with open(SECRET, "w") as f:
        f.write("root's own\n")
    os.chmod(SECRET, 0o600)


# --- The server host file, read the same by every program.
def lsvntprt():
    return run([f"{BIN}/lsvntprt"], env=ENV, timeout=60)


def lanscout_update():
    return run([f"{BIN}/lanscout", "-a", "-I", DB], env=ENV, timeout=60)


def netsend(log=None):
    ps = PrintServer()
    try:
        return run([f"{BIN}/netsend", "-u", "ann"] + (["-l", log] if log else []) + ["127.0.0.1"],
                   env=ENV, stdin=b"job\n", timeout=120)
    finally:
        ps.stop()


host_files = [
    ("a comment line first", "# server of this host\nqv_server_host=127.0.0.1\n"),
    ("a blank line and another name first", "\nserver=10.0.0.1\nqv_server_host=127.0.0.1\n"),
    ("blanks and a comment around the value", "qv_server_host= 127.0.0.1  # here\r\n"),
]
readers = [("lsvntprt", lsvntprt), ("lanscout -a", lanscout_update), ("netsend", netsend)]
for label, text in host_files:
    with open(HOSTFILE, "w") as f:
        f.write(text)
    for name, reader in readers:
        with c.case(f"{label}: {name}"):
            qv = ManagementServer([])
            try:
                r = reader()
            finally:
                qv.stop()
            c.check(f"{label}: {name} registers with 127.0.0.1", len(qv.requests(6, 1)) > 0, repr(r))
            c.check(f"{label}: {name} says nothing of the file",
                    "formatted incorrectly" not in r.out + r.err and "refused" not in r.out + r.err,
                    repr(r))
clear(HOSTFILE)

# --- Files root reads: refused in place, the path named.
shutil.copy(CMIB, f"{WORK}/cmib")
SERVER_LINE = "qv_server_host=127.0.0.1\n"
read_cases = [
    # name, the file, how it is put in place, the program
    ("server host file as a FIFO, lsvntprt", HOSTFILE, lambda: fifo(HOSTFILE), lsvntprt, 254),
    ("server host file through another's folder, lsvntprt", HOSTFILE,
     lambda: link_to_theirs(HOSTFILE, "hostname", SERVER_LINE), lsvntprt, 254),
    ("server host file as a FIFO, lanscout -a", HOSTFILE, lambda: fifo(HOSTFILE), lanscout_update,
     255),
    ("server host file through another's folder, lanscout -a", HOSTFILE,
     lambda: link_to_theirs(HOSTFILE, "hostname", SERVER_LINE), lanscout_update, 255),
    ("server host file as a FIFO, netsend", HOSTFILE, lambda: fifo(HOSTFILE),
     lambda: netsend(f"{WORK}/netsend.log"), 255),
    ("server host file through another's folder, netsend", HOSTFILE,
     lambda: link_to_theirs(HOSTFILE, "hostname", SERVER_LINE),
     lambda: netsend(f"{WORK}/netsend.log"), 255),
    ("compiled MIB as a FIFO", CMIB, lambda: fifo(CMIB),
     lambda: run([f"{BIN}/lanscout", "-i", f"{WORK}/found.db"], env=ENV, timeout=60), 2),
    ("compiled MIB through another's folder", CMIB,
     lambda: (clear(CMIB), os.symlink(f"{THEIRS}/cmib", CMIB), shutil.copy(f"{WORK}/cmib", f"{THEIRS}/cmib"),
              os.chown(f"{THEIRS}/cmib", ACCOUNT, ACCOUNT)),
     lambda: run([f"{BIN}/lanscout", "-i", f"{WORK}/found.db"], env=ENV, timeout=60), 2),
]
try:
    for name, path, make, program, rc in read_cases:
        with c.case(name):
            qv = ManagementServer([])
            try:
                make()
                r = program()
            finally:
                qv.stop()
            said = r.out + r.err + (read_text(f"{WORK}/netsend.log") or "")
            c.equal(f"{name}: status", r.rc, rc)
            c.check(f"{name}: refused, named", f"ERROR: {path} was refused: " in said, repr(r))
            c.equal(f"{name}: nothing reached the server", qv.requests(6, 1), [])
            release_fifos()
            clear(path)
            clear(f"{WORK}/netsend.log")
finally:
    release_fifos()
    clear(CMIB)
    shutil.copy(f"{WORK}/cmib", CMIB)

# --- Files root writes: refused in place, the path named, nothing written.
IN_THEIRS = f"{THEIRS}/written"


def main_trace(path):
    return run([f"{BIN}/mkvntdev", "-NS", "-debug", f"{path}:1", "-c"], env=ENV, timeout=60)


def lanscout_trace(path):
    return run([f"{BIN}/lanscout", "-d", "1", "-f", path, "-a", "-S", "127.0.0.1",
                f"{WORK}/missing.db"], env=ENV, timeout=60)


def netpty_with(option):
    def start(path):
        ps = PrintServer()
        try:
            return run([f"{BIN}/netpty", "-p", "1", "-u", "ann", option, path, "127.0.0.1"],
                       env=ENV, stdin=b"abc", timeout=120)
        finally:
            ps.stop()
    return start


writers = [("main program's trace", main_trace), ("lanscout's trace", lanscout_trace),
           ("netpty's accounting file", netpty_with("-z")), ("netpty's job log", netpty_with("-l"))]
places = [
    ("a FIFO", f"{WORK}/out", lambda p: fifo(p)),
    ("a link to root's file", f"{WORK}/out", lambda p: link_to_secret(p)),
    ("in another's folder", IN_THEIRS, lambda p: clear(p)),
    # /tmp is sticky and open to all: a hard link there is an entry of
    # root's, and still root's file under another name.
    ("a hard link to root's file in /tmp", f"{os.path.dirname(WORK)}/root-files-linked",
     lambda p: hard_link_to_secret(p)),
]
for what, writer in writers:
    for where, path, make in places:
        name = f"{what}, {where}"
        with c.case(name):
            secret()
            make(path)
            r = writer(path)
            c.check(f"{name}: refused, named", f"ERROR: {path} was refused: " in r.out + r.err,
                    repr(r))
            c.equal(f"{name}: nothing written into a FIFO", fifo_bytes(), b"")
            c.equal(f"{name}: root's file kept", read_text(SECRET), "root's own\n")
            c.check(f"{name}: nothing made in another's folder", not os.path.lexists(IN_THEIRS))
            release_fifos()
            clear(path)

c.report()
