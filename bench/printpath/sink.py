#!/usr/bin/env python3
"""Loopback sink of the print-path benchmark: port 9400 takes a port header
and, for the job sender, answers its start-job packet; port 9100 takes a raw
stream. For each connection it prints one JSON line: the data bytes and the
seconds from the first to the last data byte."""
import json
import socket
import struct
import sys
import threading
import time

BUF = bytearray(1 << 20)


def drain(conn, pending, expected):
    view = memoryview(BUF)
    total = len(pending)
    first = time.perf_counter() if pending else None
    last = first
    while expected is None or total < expected:
        n = conn.recv_into(view)
        if n == 0:
            break
        now = time.perf_counter()
        if first is None:
            first = now
        last = now
        total += n
    return total, (last - first) if first else 0.0


def recv_exact(conn, n):
    out = b""
    while len(out) < n:
        chunk = conn.recv(n - len(out))
        if not chunk:
            raise EOFError
        out += chunk
    return out


def serve(conn, port, expected):
    with conn:
        pending = b""
        if port == 9400:
            head = recv_exact(conn, 2)
            header = head + recv_exact(conn, struct.unpack(">H", head)[0] + 2)
            if header[6] == 0x11:
                recv_exact(conn, 9)  # start job
                conn.sendall(bytes.fromhex("A50006500500000001"))  # start-job reply, job id 1
        total, secs = drain(conn, pending, expected)
        print(json.dumps({"port": port, "bytes": total, "seconds": secs}), flush=True)


def listener(port):
    """A socket listening on the loopback port."""
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(16)
    return s


def accept(s, port, expected):
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn, port, expected), daemon=True).start()


if __name__ == "__main__":
    expected = int(sys.argv[1]) if len(sys.argv) > 1 else None
    # Both ports listen before "ready" goes out: a benchmark connects as soon
    # as it reads it.
    sockets = {p: listener(p) for p in (9400, 9100)}
    for p, s in sockets.items():
        threading.Thread(target=accept, args=(s, p, expected if p == 9400 else None),
                         daemon=True).start()
    print("ready", flush=True)
    while True:
        time.sleep(3600)
