#!/usr/bin/env python3
"""Client library figures against the server stand-in on loopback, in the
sandbox: sequential Get printer entry exchanges as exchanges per second and
as a ratio to plain UDP round trips of the same sizes to a server written
the same way (one Python process answering one datagram with one datagram);
and the load of a list of 1,000 printers through the request window against
its floor, the same 1,000 entries asked one after the other, with the
resends of both sides and the datagrams the client's socket dropped (and,
for comparison, the load with every request sent at once); and the cost
of a pass of the timers with 1,000 to 30,000 replies under way and nothing
due, which stays flat when a pass looks only at what is due; and
`lsvntprt -s` over BENCH_LIST_PRINTERS (100,000) printers with every
registration under a status stream (a report a second each) against the
same list without it: its seconds, its processor time and the reports the
stand-in sent, and the processor time per report of each, which stays flat
when a report finds its printer and its status entries by key. Prints
figures; never fails."""
import json
import os
import socket
import subprocess
import sys
import threading
import time

SRC = os.environ.get("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BUILD = os.environ.get("CORVANE_BUILD", os.path.join(SRC, "build"))
BENCH = os.path.join(BUILD, "bench/client/qvbench")
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
N = int(os.environ.get("BENCH_EXCHANGES", "2000"))
ENTRY = "1:10.1.0.5:1"
PRINTERS = 1000
LIST_PRINTERS = int(os.environ.get("BENCH_LIST_PRINTERS", "100000"))
BIN = "/usr/corvane/bin"


def figures(line):
    return dict(x.split("=") for x in line.split() if "=" in x)


def echo_server(reply_size):
    """A plain UDP server in its own Python process: one reply per datagram."""
    code = ("import socket,sys\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('127.0.0.1',0))\n"
            "print(s.getsockname()[1],flush=True)\n"
            "r=b'x'*%d\n"
            "while True:\n"
            "    d,a=s.recvfrom(65536)\n"
            "    s.sendto(r,a)\n" % reply_size)
    p = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    return p, int(p.stdout.readline())


def standin(*knobs):
    """The stand-in with exactly the given printers; its stats file."""
    stats = "/tmp/corvaned-stats.json"
    if os.path.exists(stats):
        os.unlink(stats)
    p = subprocess.Popen([sys.executable, STANDIN, "--stats", stats] + list(knobs),
                         stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p, stats


def stop(p, stats):
    p.terminate()
    p.wait()
    try:
        with open(stats) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def load_run(mode, *args):
    """One run of qvbench floor or load against a fresh stand-in of 1,000
    printers; its figures and the stand-in's."""
    empty = "/tmp/no-printers.json"
    with open(empty, "w") as f:
        json.dump({"printers": []}, f)
    p, stats = standin("--fixture", empty, "--generate-printers", str(PRINTERS))
    try:
        out = subprocess.run([BENCH, mode] + [str(a) for a in args], capture_output=True,
                             text=True).stdout
    finally:
        server = stop(p, stats)
    return figures(out), server, out.strip()


def timer_passes():
    """A timer pass's cost against the replies under way."""
    for n in (1000, 10000, 30000):
        out = subprocess.run([BENCH, "passes", str(n), "20000"], capture_output=True,
                             text=True).stdout
        print("timer passes: %s" % out.strip())


def lister_run(stream):
    """lsvntprt -s over LIST_PRINTERS printers, under a status stream or
    not: (seconds, processor seconds, reports the stand-in sent, status)."""
    empty = "/tmp/no-printers.json"
    with open(empty, "w") as f:
        json.dump({"printers": []}, f)
    knobs = ["--stream", "--update-interval", "1"] if stream else ["--update-interval", "3600"]
    p, stats = standin("--fixture", empty, "--generate-printers", str(LIST_PRINTERS), *knobs)
    start = time.monotonic()
    # The lister's own processor time (wait4), not the stand-in's.
    lister = subprocess.Popen([f"{BIN}/lsvntprt", "-s", "-S", "127.0.0.1"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, code, usage = os.wait4(lister.pid, 0)
    lister.returncode = os.waitstatus_to_exitcode(code)
    seconds = time.monotonic() - start
    server = stop(p, stats)
    cpu = usage.ru_utime + usage.ru_stime
    return seconds, cpu, int(server.get("reports", 0)), lister.returncode


def lister_figures():
    rows = {}
    for stream in (False, True):
        rows[stream] = lister_run(stream)
        seconds, cpu, reports, status = rows[stream]
        print("lsvntprt -s, %d printers, %s: %.1f s, processor %.1f s,"
              " %d reports, %.3f ms a report, status %s"
              % (LIST_PRINTERS, "under a status stream" if stream else "without a stream",
                 seconds, cpu, reports, 1000 * cpu / max(reports, 1), status))
    (s0, c0, r0, _), (s1, c1, r1, _) = rows[False], rows[True]
    if r0 and r1 and c0 > 0:
        print("under a stream against without: %.2fx the seconds, processor time a report"
              " %.2fx" % (s1 / s0, (c1 / r1) / (c0 / r0)))


def main():
    lister_figures()
    timer_passes()
    standin_proc, stats = standin("--generate-printers", "1000")
    try:
        out = subprocess.run([BENCH, "exchange", str(N), ENTRY], capture_output=True, text=True).stdout
        lib = figures(out)
        print("library: %s" % out.strip())
        # Same sizes: the 23-byte request datagram and the entry reply's
        # datagram (17-byte header and the entry data, about 230 bytes).
        echo, port = echo_server(17 + 230)
        try:
            plain_out = subprocess.run([BENCH, "plain", str(N), str(port), "23"],
                                       capture_output=True, text=True).stdout
        finally:
            echo.kill()
        plain = figures(plain_out)
        print("plain:   %s" % plain_out.strip())
        if lib.get("per_second") and plain.get("per_second"):
            print("ratio library/plain: %.3f (an exchange is 8 datagrams, a round trip 2)"
                  % (float(lib["per_second"]) / float(plain["per_second"])))
    finally:
        stop(standin_proc, stats)

    floor, floor_server, floor_out = load_run("floor")
    load, load_server, load_out = load_run("load")
    burst, burst_server, burst_out = load_run("load", 0)
    print("floor (%d entries one at a time):  %s  server_resends=%s"
          % (PRINTERS, floor_out, floor_server.get("resent", "?")))
    print("load (through the window):        %s  server_resends=%s"
          % (load_out, load_server.get("resent", "?")))
    print("load (every request at once):     %s  server_resends=%s"
          % (burst_out, burst_server.get("resent", "?")))
    try:
        ratio = float(load["seconds"]) / float(floor["seconds"])
        resends = int(load["client_resends"]) + int(load_server.get("resent", 0))
        print("1,000-printer load against its floor: %.2f s / %.2f s = ratio %.2f, resends %d, "
              "drops %s" % (float(load["seconds"]), float(floor["seconds"]), ratio, resends,
                            load.get("drops", "?")))
    except (KeyError, ValueError, ZeroDivisionError):
        print("1,000-printer load: no figures")


if __name__ == "__main__":
    main()
