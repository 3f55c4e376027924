#!/usr/bin/env python3
"""netsend and a netpty device against a plain TCP copy of the same file to
the same loopback sink, in the same run; and netsend with no management
server running (the job prints without tracking, in netsend's fixed waits),
and with a server host that is silent (its address routed to nowhere: the
job waits a few seconds for the registration, then prints untracked).
Prints figures; never fails."""
import json
import os
import socket
import subprocess
import sys
import time

BIN = "/usr/corvane/bin"
HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = int(os.environ.get("BENCH_MIB", "256")) << 20
JOB = "/tmp/bench.job"


def make_job():
    with open(JOB, "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(SIZE >> 20):
            f.write(chunk)


def start_sink(expected=None):
    args = [sys.executable, os.path.join(HERE, "sink.py")] + ([str(expected)] if expected else [])
    p = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    assert p.stdout.readline().strip() == "ready"
    return p


def result(sink):
    line = sink.stdout.readline()
    sink.kill()
    sink.wait()
    return json.loads(line)


def plain_copy():
    sink = start_sink()
    s = socket.create_connection(("127.0.0.1", 9100))
    with open(JOB, "rb") as f:
        s.sendfile(f)  # the kernel's own copy: the machine's limit
    s.close()
    return result(sink)


def netsend():
    sink = start_sink()
    t0 = time.perf_counter()
    subprocess.run([f"{BIN}/netsend", "-u", "bench", "-S", "127.0.0.1", "-f", JOB, "127.0.0.1"],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    r = result(sink)
    r["wall"] = wall
    return r


SILENT_SERVER = "192.0.2.10"


def netsend_without_server(server=None):
    """A small job with nothing on the management server's port (the default
    server, this host), or with a server host that does not answer at all:
    the job prints without tracking; the wall time holds netsend's fixed 2 s
    and 5 s waits (and, for the silent host, its wait for the registration)."""
    small = "/tmp/bench-small.job"
    with open(small, "wb") as f:
        f.write(b"x" * 4096)
    server_args = []
    if server is not None:
        subprocess.run(["ip", "route", "replace", f"{server}/32", "dev", "lo"], check=False)
        server_args = ["-S", server]
    sink = start_sink()
    t0 = time.perf_counter()
    p = subprocess.run([f"{BIN}/netsend", "-u", "bench", "-r", *server_args, "-f", small, "127.0.0.1"],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    r = result(sink)
    return {"wall": wall, "status": p.returncode, "bytes": r["bytes"],
            "untracked": "End-of-job notification" in p.stderr}


def netpty_device():
    header = 8 + 2 + 2 + 2 + 2 + 7  # port header of the device: four blank texts
    sink = start_sink()
    subprocess.run([f"{BIN}/netpty", "-d", "benchdev", "-p", "1", "127.0.0.1"], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.islink("/dev/benchdev"):
            break
        time.sleep(0.1)
    sink.kill()
    sink.wait()
    sink = start_sink(SIZE)
    fd_in = os.open(JOB, os.O_RDONLY)
    fd_out = os.open("/dev/benchdev", os.O_WRONLY | os.O_NOCTTY)
    while True:
        b = os.read(fd_in, 65536)
        if not b:
            break
        view = memoryview(b)
        while view:
            n = os.write(fd_out, view)
            view = view[n:]
    os.close(fd_in)
    r = result(sink)
    os.close(fd_out)
    return r


def pty_alone():
    """The pseudo-terminal alone: the same file through a raw pty pair, read
    by another process; the ceiling of any device on a pseudo-terminal."""
    import tty
    m, sl = os.openpty()
    tty.setraw(sl)
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(sl)
        got, first, last = 0, None, None
        while got < SIZE:
            n = len(os.read(m, 1 << 16))
            last = time.perf_counter()
            first = first or last
            got += n
        os.write(w, json.dumps({"bytes": got, "seconds": last - first}).encode())
        os._exit(0)
    fd_in = os.open(JOB, os.O_RDONLY)
    while True:
        b = os.read(fd_in, 65536)
        if not b:
            break
        view = memoryview(b)
        while view:
            view = view[os.write(sl, view):]
    os.close(fd_in)
    res = json.loads(os.read(r, 4096))
    os.waitpid(pid, 0)
    for fd in (m, sl, r, w):
        os.close(fd)
    return res


def rate(r):
    return r["bytes"] / (1 << 20) / r["seconds"] if r["seconds"] > 0 else float("inf")


def best(runs):
    return max(runs, key=rate)


def main():
    make_job()
    # Interleaved, best of three each: the loopback's rate drifts.
    plains, sends = [], []
    for _ in range(3):
        plains.append(plain_copy())
        sends.append(netsend())
    plain, ns = best(plains), best(sends)
    alone_server = netsend_without_server()
    silent_server = netsend_without_server(SILENT_SERVER)
    pty = netpty_device()
    alone = pty_alone()
    base = rate(plain)
    print(f"plain TCP copy:  {SIZE >> 20} MiB  {base:8.1f} MiB/s (best of "
          + " / ".join(f"{rate(r):.0f}" for r in plains) + ")")
    print(f"netsend:         {ns['bytes'] / (1 << 20):.1f} MiB on the wire  {rate(ns):8.1f} MiB/s (best of "
          + " / ".join(f"{rate(r):.0f}" for r in sends) + ")  "
          f"ratio {rate(ns) / base:.2f}  (wall {ns['wall']:.1f} s, with its fixed 2 s + 5 s waits)")
    print(f"netsend, no server running: status {alone_server['status']}, "
          f"{alone_server['bytes']} bytes printed, "
          f"{'without tracking (notice given)' if alone_server['untracked'] else 'notice missing'}, "
          f"wall {alone_server['wall']:.2f} s = fixed 2 s + 5 s waits + {alone_server['wall'] - 7:.2f} s")
    print(f"netsend, silent server host: status {silent_server['status']}, "
          f"{silent_server['bytes']} bytes printed, "
          f"{'without tracking (notice given)' if silent_server['untracked'] else 'notice missing'}, "
          f"wall {silent_server['wall']:.2f} s = {silent_server['wall'] - alone_server['wall']:.2f} s "
          f"more than with no server running")
    print(f"netpty device:   {pty['bytes'] / (1 << 20):.1f} MiB  {rate(pty):8.1f} MiB/s  "
          f"ratio {rate(pty) / base:.2f}")
    print(f"pty pair alone:  {rate(alone):8.1f} MiB/s  (netpty device at {rate(pty) / rate(alone):.2f} "
          f"of the pseudo-terminal's own rate)")


if __name__ == "__main__":
    main()
