#!/usr/bin/env python3
"""Printers through the server stand-in on loopback, in the sandbox:
lsvntprt listing 1,000 printers with their status (the long and the short
list) as ratios against two floors: 1,000 plain UDP request/reply round
trips, one after another, to a server written the same way (one Python
process answering each datagram), and the sequential floor of the list,
its own requests to the same stand-in one after another (the list, then
per printer its entry, a status registration and its undoing); and
the full manager's load of 1,000 printers (list, entries, status reports).
Prints figures; never fails."""
import json
import os
import subprocess
import sys
import time

SRC = os.environ.get("CORVANE_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "../..")))
BUILD = os.environ.get("CORVANE_BUILD", os.path.join(SRC, "build"))
STANDIN = os.path.join(SRC, "tests/standins/corvaned.py")
QVBENCH = os.path.join(BUILD, "bench/client/qvbench")
LOADBENCH = os.path.join(BUILD, "bench/printers/loadbench")
N = int(os.environ.get("BENCH_PRINTERS", "1000"))
LOG = "/tmp/bench_printers.log"
ENV = dict(os.environ, LANG="C", ASAN_OPTIONS="detect_leaks=0")
ENV.pop("DISPLAY", None)


def standin():
    with open("/tmp/bench_printers.json", "w") as f:
        json.dump({"printers": [], "tag_definitions": []}, f)
    if os.path.exists(LOG):
        os.unlink(LOG)
    p = subprocess.Popen([sys.executable, STANDIN, "--fixture", "/tmp/bench_printers.json",
                          "--generate-printers", str(N), "--log", LOG],
                         stdout=subprocess.PIPE, text=True)
    p.stdout.readline()
    return p


def datagrams():
    """Client datagrams the stand-in took, and how many were resends."""
    total = resent = 0
    with open(LOG) as f:
        for line in f:
            d = json.loads(line)
            total += 1
            resent += 1 if d.get("flags", 0) & 0x04 else 0
    return total, resent


def echo_server():
    code = ("import socket\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('127.0.0.1',0))\n"
            "print(s.getsockname()[1],flush=True)\n"
            "r=b'x'*40\n"
            "while True:\n"
            "    d,a=s.recvfrom(65536)\n"
            "    s.sendto(r,a)\n")
    p = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE, text=True)
    return p, int(p.stdout.readline())


def figures(line):
    return dict(x.split("=") for x in line.split() if "=" in x)


def main():
    echo, port = echo_server()
    try:
        out = subprocess.run([QVBENCH, "plain", str(N), str(port), "23"], capture_output=True,
                             text=True).stdout
    finally:
        echo.kill()
    plain = figures(out)
    print("floor:    %s" % out.strip())

    # The sequential floor of a list with status: lsvntprt's own requests
    # against the same stand-in, one after another.
    s = standin()
    try:
        out = subprocess.run([QVBENCH, "listfloor"], capture_output=True, text=True, env=ENV,
                             timeout=1800).stdout
        total, resent = datagrams()
        sequential = figures(out)
        print("sequential floor: %s datagrams=%d resent=%d" % (out.strip(), total, resent))
    finally:
        s.terminate()
        s.wait()

    for form, args in (("long", ["-l"]), ("short", ["-s"])):
        s = standin()
        try:
            start = time.monotonic()
            r = subprocess.run(["/usr/corvane/bin/lsvntprt", "-S", "127.0.0.1"] + args,
                               capture_output=True, text=True, env=ENV, timeout=1800)
            took = time.monotonic() - start
            rows = [x for x in r.stdout.splitlines()[2:] if x.strip()]
            total, resent = datagrams()
            print("lsvntprt %s: printers=%d rows=%d status=%d seconds=%.3f datagrams=%d resent=%d"
                  % (args[0], N, len(rows), r.returncode, took, total, resent))
            if plain.get("seconds"):
                print("ratio lsvntprt %s/plain floor: %.1f (one plain round trip per printer)"
                      % (args[0], took / float(plain["seconds"])))
            if sequential.get("seconds"):
                print("ratio lsvntprt %s/sequential floor: %.2f (the %s list against its "
                      "requests one after another: per printer an entry, a status registration "
                      "and its undoing)" % (args[0], took / float(sequential["seconds"]), form))
        finally:
            s.terminate()
            s.wait()

    s = standin()
    try:
        out = subprocess.run([LOADBENCH], capture_output=True, text=True, env=ENV,
                             timeout=1800).stdout
        total, resent = datagrams()
        print("manager:  %s datagrams=%d resent=%d" % (out.strip(), total, resent))
    finally:
        s.terminate()
        s.wait()


if __name__ == "__main__":
    main()
