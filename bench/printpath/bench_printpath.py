#!/usr/bin/env python3
"""netsend and a netpty device against plain loops on the same data, in
paired rounds:
  - netsend against a plain loop of 64 KiB reads and writes from the job
    file to the same loopback sink (copyloop);
  - a netpty device against a bare pseudo-terminal drained with 64 KiB
    reads (copyloop -): the same writer on the slave side, the data
    dropped (and the CPU time the daemon takes against the drain's); and
    against the same pseudo-terminal with copyloop sending its master
    side's data on to the sink (a TCP copy in one thread); the three run
    in the same rounds, in turn which goes first;
  - the instructions (callgrind) of netsend and of the netpty daemon over a
    job of BENCH_CALLGRIND_MIB (100) MiB, and the daemon's system calls
    (strace -c -f) per BENCH_MIB, which do not follow the load either;
  - netsend with no management server running (the job prints without
    tracking, in netsend's fixed wait), with a server host that is silent
    (its address routed to nowhere: the job waits a few seconds for the
    registration, then prints untracked), and with a server that stops
    answering after the registration of the job (no reply to the
    unregistration: a few seconds more at the end).
Each round runs a program and its yardstick back to back (in turn which
goes first) and gives their ratio; the figures are the medians of the
rounds with [min..max] beside them, so that a round slowed by the machine's
load (printed at the start and the end) counts once. Instruction counts do
not follow the load. Prints figures; never fails.
  BENCH_MIB (256) job size, BENCH_RUNS (5) rounds."""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

BIN = "/usr/corvane/bin"
HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("CORVANE_BUILD", "")
COPYLOOP = os.path.join(BUILD, "bench/printpath/copyloop")
SIZE = int(os.environ.get("BENCH_MIB", "256")) << 20
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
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


def raw_pty():
    import tty
    m, sl = os.openpty()
    tty.setraw(sl)
    return m, sl


def pty_drain():
    """The netpty device's yardstick: the same writer on a raw pty's slave
    side, copyloop draining its master side in 64 KiB reads."""
    m, sl = raw_pty()
    loop = subprocess.Popen([COPYLOOP, "-"], stdin=m, stdout=subprocess.PIPE, text=True)
    os.close(m)
    write_all(sl, JOB)
    os.close(sl)
    out = loop.stdout.read()
    loop.wait()
    return json.loads(out)


def pty_copy():
    """For reference: the same pty, copyloop sending its master side's data
    to the raw port in the same thread that reads it."""
    m, sl = raw_pty()
    sink = start_sink()
    loop = subprocess.Popen([COPYLOOP, "9100"], stdin=m)
    os.close(m)
    write_all(sl, JOB)
    os.close(sl)
    loop.wait()
    return result(sink)


def proc_cpu(pid):
    """CPU seconds (user and system) of the process so far, all threads."""
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return 0.0


def proc_waits(pid):
    """Times the process waited so far (voluntary context switches), all
    threads."""
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            for line in open(f"/proc/{pid}/task/{tid}/status"):
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    except OSError:
        pass
    return total


def proc_io(pid):
    out = {}
    try:
        for line in open(f"/proc/{pid}/io"):
            k, v = line.split(":")
            out[k] = int(v)
    except OSError:
        pass
    return out


def traced_pid(pid):
    """The daemon under a tracer that runs it as its child (strace), else
    the process itself (valgrind, none)."""
    try:
        children = open(f"/proc/{pid}/task/{pid}/children").read().split()
    except OSError:
        children = []
    return int(children[0]) if children else pid


def netpty_device(name, job=JOB, size=SIZE, prefix=()):
    """A device daemon in the foreground (-x); the writer writes the job to
    its link; the daemon's read and write calls are counted."""
    p = subprocess.Popen([*prefix, f"{BIN}/netpty", "-x", "-d", name, "-p", "1", "127.0.0.1"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_path(f"/dev/{name}", 120)
    sink = start_sink(size)  # the data bytes after the port header
    pid = traced_pid(p.pid)
    io0, cpu0, waits0 = proc_io(pid), proc_cpu(pid), proc_waits(pid)
    fd_out = os.open(f"/dev/{name}", os.O_WRONLY | os.O_NOCTTY)
    write_all(fd_out, job)
    r = result(sink)
    io1, cpu1, waits1 = proc_io(pid), proc_cpu(pid), proc_waits(pid)
    os.close(fd_out)
    os.kill(pid, signal.SIGTERM)
    p.wait()
    r["reads"] = io1.get("syscr", 0) - io0.get("syscr", 0)
    r["writes"] = io1.get("syscw", 0) - io0.get("syscw", 0)
    r["cpu"] = cpu1 - cpu0
    r["waits"] = waits1 - waits0
    return r


SILENT_SERVER = "192.0.2.10"
CORVANED = os.path.join(os.environ.get("CORVANE_SRC", os.path.join(HERE, "../..")), "tests/standins/corvaned.py")


def management_server(knobs):
    """The management-server stand-in listing the sink's printer."""
    fixture = "/tmp/bench-corvaned.json"
    printer = {"address": "1:127.0.0.1:1", "name": "lp", "desc": "", "community": "public",
               "community_write": "private", "model": 1, "adapter": 1, "features": 0,
               "general": {"color": 0, "duplex": 0, "memory": 1048576, "name": "Printer", "npa": "2.1",
                           "serial": "SN-1", "extra": [0, 0], "inputs": [], "outputs": [], "options": [],
                           "supplies": [], "heads": []}}
    with open(fixture, "w") as f:
        json.dump({"version": "bench", "printers": [printer], "print_servers": [], "tag_definitions": []}, f)
    p = subprocess.Popen([sys.executable, CORVANED, "--fixture", fixture, *knobs], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    p.stdout.readline()
    return p


def netsend_small_job(server=None, knobs=None):
    """A small job: with nothing on the management server's port (the
    default server, this host), with a server host that does not answer at
    all, or with the stand-in and its knobs. The wall time holds netsend's
    fixed 2 s wait before the job, the sink heard out after it (it closes
    at the end of the data) and what the server adds."""
    small = "/tmp/bench-small.job"
    with open(small, "wb") as f:
        f.write(b"x" * 4096)
    server_args = []
    if server is not None:
        subprocess.run(["ip", "route", "replace", f"{server}/32", "dev", "lo"], check=False)
        server_args = ["-S", server]
    qv = management_server(knobs) if knobs is not None else None
    if qv is not None:
        server_args = ["-S", "127.0.0.1"]
    sink = start_sink()
    t0 = time.perf_counter()
    p = subprocess.run([f"{BIN}/netsend", "-u", "bench", "-r", *server_args, "-f", small, "127.0.0.1"],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    r = result(sink)
    if qv is not None:
        qv.kill()
        qv.wait()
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


def strace_counts():
    """The netpty daemon's system calls over one job (both threads), per
    BENCH_MIB, beside the bare drain's: what each call costs does not
    follow the load."""
    if shutil.which("strace") is None:
        print("strace: not installed, skipped")
        return
    out = "/tmp/bench-strace.netpty"
    netpty_device("benchst", prefix=["strace", "-f", "-c", "-o", out])
    calls, errors = strace_table(out)
    drain_out = "/tmp/bench-strace.drain"
    m, sl = raw_pty()
    loop = subprocess.Popen(["strace", "-c", "-o", drain_out, COPYLOOP, "-"], stdin=m, stdout=subprocess.DEVNULL)
    os.close(m)
    write_all(sl, JOB)
    os.close(sl)
    loop.wait()
    drained, _ = strace_table(drain_out)
    reads = drained.get("read", 0)
    print(f"strace, {SIZE >> 20} MiB: the drain's reads {reads}; the daemon's calls "
          f"{sum(calls.values())}: " + ", ".join(
              f"{n} {name}" + (f" ({errors[name]} failed)" if errors.get(name) else "")
              for name, n in sorted(calls.items(), key=lambda kv: -kv[1])[:8]))
    if reads:
        # The daemon's reads of the pty are the drain's; its other reads
        # are of its wake-up descriptor, or found the pty empty.
        others = sum(calls.values()) - reads
        print(f"  the daemon's calls beyond the drain's reads: {others} "
              f"({100.0 * others / reads:.1f}% of them)")


def strace_table(path):
    """{call: count} and {call: failed count} of a strace -c summary."""
    calls, errors = {}, {}
    try:
        for line in open(path):
            f = line.split()
            if len(f) >= 5 and f[-1] != "total" and f[3].isdigit():
                calls[f[-1]] = int(f[3])
                if len(f) == 6:
                    errors[f[-1]] = int(f[4])
    except OSError:
        pass
    return calls, errors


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


def spread(values, fmt):
    """The median of the values with [min..max] beside it."""
    return f"{fmt.format(statistics.median(values))} [{fmt.format(min(values))}..{fmt.format(max(values))}]"


def paired(rounds, run, anchor):
    """Rounds of a program and its yardstick back to back, in turn which
    goes first: [(program's result, yardstick's result)]."""
    out = []
    for i in range(rounds):
        if i % 2 == 0:
            a = anchor()
            r = run(i)
        else:
            r = run(i)
            a = anchor()
        out.append((r, a))
    return out


def rounds(count, runs):
    """Rounds of several runs back to back, in turn which goes first:
    [{name: result}]."""
    names = list(runs)
    out = []
    for i in range(count):
        k = i % len(names)
        out.append({name: runs[name](i) for name in names[k:] + names[:k]})
    return out


def show(label, pairs, anchor_label):
    ratios = [rate(r) / rate(a) for r, a in pairs]
    print(f"{label}: {spread([rate(r) for r, _ in pairs], '{:.0f}')} MiB/s against {anchor_label} "
          f"{spread([rate(a) for _, a in pairs], '{:.0f}')} MiB/s: ratio {spread(ratios, '{:.2f}')} "
          f"(median of {len(pairs)} paired rounds [min..max])")


def load():
    return "load average " + " ".join(f"{x:.1f}" for x in os.getloadavg()) + f" on {os.cpu_count()} cores"


def main():
    print(f"start: {load()}")
    make_job(JOB, SIZE)
    mib = SIZE >> 20
    sends = paired(RUNS, lambda i: netsend(), plain_copy)
    show(f"netsend, {mib} MiB", sends, "plain copy loop")
    print(f"  netsend's wall times {spread([r['wall'] for r, _ in sends], '{:.1f}')} s "
          f"(with its fixed 2 s wait)")
    devices = rounds(RUNS, {"netpty": lambda i: netpty_device(f"bench{i}"), "drain": lambda i: pty_drain(),
                            "copy": lambda i: pty_copy()})
    show(f"netpty device, {mib} MiB", [(d["netpty"], d["drain"]) for d in devices],
         "bare pty drained in 64 KiB reads")
    show(f"netpty device, {mib} MiB", [(d["netpty"], d["copy"]) for d in devices],
         "pty and TCP copy in one thread")
    nets = [d["netpty"] for d in devices]
    print(f"  the daemon's reads {spread([r['reads'] for r in nets], '{:.0f}')}, "
          f"writes {spread([r['writes'] for r in nets], '{:.0f}')}; its CPU seconds (both threads) "
          f"{spread([r['cpu'] for r in nets], '{:.2f}')} against the drain's "
          f"{spread([d['drain']['cpu'] for d in devices], '{:.2f}')}: ratio "
          f"{spread([d['netpty']['cpu'] / d['drain']['cpu'] for d in devices if d['drain']['cpu'] > 0] or [0], '{:.2f}')}")
    print(f"  the daemon's waits (voluntary context switches, both threads) "
          f"{spread([r['waits'] for r in nets], '{:.0f}')} against the drain's "
          f"{spread([d['drain']['waits'] for d in devices], '{:.0f}')}")
    strace_counts()
    callgrind_runs()
    cases = [("no server running", {}), ("silent server host", {"server": SILENT_SERVER}),
             ("no answer to the unregistration", {"knobs": ["--no-reply-for", "6/2"]}),
             ("live server", {"knobs": []})]
    for label, args in cases:
        r = netsend_small_job(**args)
        print(f"netsend, {label}: status {r['status']}, {r['bytes']} bytes printed, "
              f"{'without tracking (notice given)' if r['untracked'] else 'tracked'}, wall {r['wall']:.2f} s "
              f"(fixed 2 s wait and {r['wall'] - 2:.2f} s)")
    print(f"end: {load()}")


if __name__ == "__main__":
    main()
