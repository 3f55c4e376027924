#!/usr/bin/env python3
"""netsend and a netpty device against plain copy loops to the same loopback
sink, in the same run:
  - netsend against a plain loop of 64 KiB reads and writes from the job
    file to the sink (copyloop);
  - a netpty device against a bare pseudo-terminal copy: the same writer on
    a pty's slave side, copyloop reading its master side;
  - the instructions (callgrind) of netsend and of the netpty daemon over a
    job of BENCH_CALLGRIND_MIB (100) MiB, and the daemon's system calls;
  - netsend with no management server running (the job prints without
    tracking, in netsend's fixed waits), and with a server host that is
    silent (its address routed to nowhere: the job waits a few seconds for
    the registration, then prints untracked).
Wall-clock ratios follow the machine's load (printed at the start and the
end); instruction counts do not. Prints figures; never fails.
  BENCH_MIB (256) job size, BENCH_RUNS (3) interleaved runs of each copy."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

BIN = "/usr/corvane/bin"
HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("CORVANE_BUILD", "")
COPYLOOP = os.path.join(BUILD, "bench/printpath/copyloop")
SIZE = int(os.environ.get("BENCH_MIB", "256")) << 20
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
CG_SIZE = int(os.environ.get("BENCH_CALLGRIND_MIB", "100")) << 20
JOB = "/tmp/bench.job"
CG_JOB = "/tmp/bench-cg.job"


def make_job(path, size):
    with open(path, "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(size >> 20):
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


def wait_path(path, seconds=60):
    end = time.time() + seconds
    while not os.path.islink(path) and time.time() < end:
        time.sleep(0.05)


def write_all(fd_out, path):
    """The writer of a device: the file in 64 KiB writes."""
    fd_in = os.open(path, os.O_RDONLY)
    while True:
        b = os.read(fd_in, 65536)
        if not b:
            break
        view = memoryview(b)
        while view:
            view = view[os.write(fd_out, view):]
    os.close(fd_in)


def plain_copy():
    """netsend's yardstick: copyloop from the job file to the raw port."""
    sink = start_sink()
    with open(JOB, "rb") as f:
        subprocess.run([COPYLOOP, "9100"], stdin=f, check=True)
    return result(sink)


def netsend(job=JOB, prefix=()):
    sink = start_sink()
    t0 = time.perf_counter()
    subprocess.run([*prefix, f"{BIN}/netsend", "-u", "bench", "-S", "127.0.0.1", "-f", job, "127.0.0.1"],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - t0
    r = result(sink)
    r["wall"] = wall
    return r


def pty_copy():
    """The netpty device's yardstick: the same writer on a raw pty's slave
    side, copyloop from its master side to the raw port."""
    import tty
    m, sl = os.openpty()
    tty.setraw(sl)
    sink = start_sink()
    loop = subprocess.Popen([COPYLOOP, "9100"], stdin=m)
    os.close(m)
    write_all(sl, JOB)
    os.close(sl)
    loop.wait()
    return result(sink)


def proc_io(pid):
    out = {}
    try:
        for line in open(f"/proc/{pid}/io"):
            k, v = line.split(":")
            out[k] = int(v)
    except OSError:
        pass
    return out


def netpty_device(name, job=JOB, size=SIZE, prefix=()):
    """A device daemon in the foreground (-x); the writer writes the job to
    its link; the daemon's read and write calls are counted."""
    p = subprocess.Popen([*prefix, f"{BIN}/netpty", "-x", "-d", name, "-p", "1", "127.0.0.1"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_path(f"/dev/{name}", 120)
    sink = start_sink(size)  # the data bytes after the port header
    io0 = proc_io(p.pid)
    fd_out = os.open(f"/dev/{name}", os.O_WRONLY | os.O_NOCTTY)
    write_all(fd_out, job)
    r = result(sink)
    io1 = proc_io(p.pid)
    os.close(fd_out)
    p.send_signal(signal.SIGTERM)
    p.wait()
    r["reads"] = io1.get("syscr", 0) - io0.get("syscr", 0)
    r["writes"] = io1.get("syscw", 0) - io0.get("syscw", 0)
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


def callgrind_figures(out):
    """Total instructions and the five costliest functions (inclusive of
    nothing: self cost) of a callgrind output file."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=no", out], capture_output=True,
                          text=True).stdout
    total = re.search(r"^([\d,]+) \(100\.0%\)\s+PROGRAM TOTALS", text, re.M)
    rows = re.findall(r"^\s*([\d,]+) \(\s*([\d.]+)%\)\s+(\S.*)$", text, re.M)
    top = [(pct, name.split(" [")[0][-70:]) for _, pct, name in rows if "PROGRAM TOTALS" not in name][:5]
    return (total.group(1) if total else "?"), top


def callgrind_runs():
    if shutil.which("valgrind") is None:
        print("callgrind: valgrind not installed, skipped")
        return
    make_job(CG_JOB, CG_SIZE)
    mib = CG_SIZE >> 20
    for label, run in [("netsend", lambda pre: netsend(CG_JOB, pre)),
                       ("netpty device", lambda pre: netpty_device("benchcg", CG_JOB, CG_SIZE, pre))]:
        out = f"/tmp/callgrind.{label.replace(' ', '_')}"
        r = run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"])
        total, top = callgrind_figures(out)
        extra = f", {r['reads']} reads and {r['writes']} writes" if "reads" in r else ""
        print(f"callgrind {label}, {mib} MiB ({r['bytes'] >> 20} MiB arrived{extra}): {total} instructions")
        for pct, name in top:
            print(f"    {pct:>5}%  {name}")


def rate(r):
    return r["bytes"] / (1 << 20) / r["seconds"] if r["seconds"] > 0 else float("inf")


def best(runs):
    return max(runs, key=rate)


def rates(runs):
    return " / ".join(f"{rate(r):.0f}" for r in runs)


def load():
    return "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg()) + f" on {os.cpu_count()} cores"


def main():
    print(f"start: {load()}")
    make_job(JOB, SIZE)
    # Interleaved, best of RUNS each: the loopback's rate drifts with the load.
    plains, sends, ptys, devices = [], [], [], []
    for i in range(RUNS):
        plains.append(plain_copy())
        sends.append(netsend())
        ptys.append(pty_copy())
        devices.append(netpty_device(f"bench{i}"))
    plain, ns, pty, dev = best(plains), best(sends), best(ptys), best(devices)
    print(f"plain copy loop: {SIZE >> 20} MiB  {rate(plain):8.1f} MiB/s (runs {rates(plains)})")
    print(f"netsend:         {ns['bytes'] / (1 << 20):.1f} MiB on the wire  {rate(ns):8.1f} MiB/s "
          f"(runs {rates(sends)})  ratio {rate(ns) / rate(plain):.2f}  "
          f"(wall {ns['wall']:.1f} s, with its fixed 2 s + 5 s waits)")
    print(f"bare pty copy:   {rate(pty):8.1f} MiB/s (runs {rates(ptys)})")
    print(f"netpty device:   {dev['bytes'] / (1 << 20):.1f} MiB  {rate(dev):8.1f} MiB/s (runs {rates(devices)})  "
          f"ratio {rate(dev) / rate(pty):.2f}  ({dev['reads']} reads, {dev['writes']} writes)")
    callgrind_runs()
    alone_server = netsend_without_server()
    silent_server = netsend_without_server(SILENT_SERVER)
    print(f"netsend, no server running: status {alone_server['status']}, "
          f"{alone_server['bytes']} bytes printed, "
          f"{'without tracking (notice given)' if alone_server['untracked'] else 'notice missing'}, "
          f"wall {alone_server['wall']:.2f} s = fixed 2 s + 5 s waits + {alone_server['wall'] - 7:.2f} s")
    print(f"netsend, silent server host: status {silent_server['status']}, "
          f"{silent_server['bytes']} bytes printed, "
          f"{'without tracking (notice given)' if silent_server['untracked'] else 'notice missing'}, "
          f"wall {silent_server['wall']:.2f} s = {silent_server['wall'] - alone_server['wall']:.2f} s "
          f"more than with no server running")
    print(f"end: {load()}")


if __name__ == "__main__":
    main()
