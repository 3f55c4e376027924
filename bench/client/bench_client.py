#!/usr/bin/env python3
"""Client library figures against the server stand-in on loopback, in the
sandbox: sequential Get printer entry exchanges as exchanges per second and
as a ratio to plain UDP round trips of the same sizes to a server written
the same way (one Python process answering one datagram with one datagram),
and the load of a list of 1,000 printers. Prints figures; never fails."""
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


def main():
    standin = subprocess.Popen([sys.executable, STANDIN, "--generate-printers", "1000"],
                               stdout=subprocess.PIPE, text=True)
    standin.stdout.readline()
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
        out = subprocess.run([BENCH, "load"], capture_output=True, text=True).stdout
        print("list load: %s" % out.strip())
    finally:
        standin.terminate()
        standin.wait()


if __name__ == "__main__":
    main()
