#!/usr/bin/env python3
"""The connect step of the main program against a small management-server
stand-in on UDP 9199: which commands connect (full manager, lsvntprt and
chvntprt always; the others when "-S" is given or the server host file
exists, and not with "-NS"), the connection messages, the registration and
tag-definitions requests, unregistration at the exit, and the -2 status of
a failed registration."""
import os
import socket
import struct
import threading
import time

from spine import BIN, ETC, Checker, env, install_main_menu, run


class Server(threading.Thread):
    """Answers each request with ACK, FIN and a one-fragment reply; answers
    the client's FIN with DONE. Written from the packet description: a
    17-byte header (magic 0xBA, length, flags, seq, cli_ident, srv_ident,
    4 reserved bytes, command, sub-command), big-endian."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 9199))
        self.sock.settimeout(0.2)
        self.requests = []  # (command, sub-command, body)
        self.register_error = False
        self.srv = 0
        self.stop = False

    def control(self, packet, flags, peer):
        head = bytearray(packet[:18].ljust(18, b"\0"))
        struct.pack_into(">H", head, 3, flags)
        self.sock.sendto(bytes(head), peer)

    def reply(self, cli, command, sub, data, peer, flags=0):
        self.srv += 1
        head = struct.pack(">BHHHHHIBB", 0xBA, len(data) + 11, flags, 0, cli, self.srv, 0,
                           command, sub)
        self.sock.sendto(head + data, peer)

    def run(self):
        while not self.stop:
            try:
                packet, peer = self.sock.recvfrom(9000)
            except socket.timeout:
                continue
            if len(packet) < 17:
                continue
            flags, seq, cli, srv = struct.unpack(">HHHH", packet[3:11])
            command, sub = packet[15], packet[16]
            if flags & 0x01 or flags & 0x40:
                continue
            if flags & 0x02:
                self.control(packet, 0x40, peer)
                continue
            self.requests.append((command, sub, packet[17:]))
            self.control(packet, (flags & 0xFF) | 0x01, peer)
            self.control(packet, 0x02, peer)
            if (command, sub) == (6, 1):
                if self.register_error:
                    self.reply(cli, 6, 1, b"\0\x05\x07refused\0", peer, flags=0x10)
                else:
                    self.reply(cli, 6, 1, b"Standin 9.9\nbuild 42\0", peer)
            elif (command, sub) == (6, 6):
                self.reply(cli, 6, 7, b"\0\0", peer)
            elif (command, sub) == (6, 2):
                self.reply(cli, 6, 2, b"", peer)
            else:
                self.reply(cli, command, sub, b"\0\x01\x0bunsupported\0", peer, flags=0x10)


c = Checker()
install_main_menu()
E = env()
server = Server()
server.start()
HOSTFILE = f"{ETC}/qv_server_hostname"
CONNECTING = "{0}: Connecting to Corvane server localhost ...Connected.\n"
FAILED = "Failed.\n\nUnable to connect to Corvane server on host localhost.\n\n"


def requests_of(args, command="mkvntdev", **kw):
    server.requests = []
    r = run([f"{BIN}/{command}"] + args, env=E, timeout=30, **kw)
    return r, [(cmd, sub) for cmd, sub, _ in server.requests]


# lsvntprt always connects: register (body: client kind 0), tag definitions,
# then it asks for the printer list (which this server refuses), and at the
# exit the unregistration.
r, reqs = requests_of(["-S", "127.0.0.1"], command="lsvntprt")
c.check("lsvntprt connects", r.err.startswith(CONNECTING.format("lsvntprt")), repr(r))
c.equal("lsvntprt requests", reqs, [(6, 1), (6, 6), (1, 1), (6, 2)])
c.equal("register body", server.requests[0][2] if server.requests else None, b"\0")
c.result("lsvntprt status", r, rc=255)

# "-S" joined to its value, and the server host file, for a command that
# runs serverless otherwise.
r, reqs = requests_of(["-S127.0.0.1", "-c"])
c.check("-Shost connects", r.err.startswith(CONNECTING.format("mkvntdev")), repr(r))
c.equal("-Shost requests", reqs, [(6, 1), (6, 6), (6, 2)])
c.check("flags after the connection",
        "ERROR: mkvntdev: flag -d not present." in r.err, repr(r))

r, reqs = requests_of(["-c"])
c.equal("no server named: serverless", reqs, [])
c.check("serverless: no connection message", "Connecting" not in r.err, repr(r))

for line in ("qv_server_host=127.0.0.1\n", "qv_server_host=localhost"):
    with open(HOSTFILE, "w") as f:
        f.write(line)
    r, reqs = requests_of(["-c"])
    c.equal(f"server host file {line!r}", reqs, [(6, 1), (6, 6), (6, 2)])
# A file that names no server (an empty value, blanks around the key) is
# an error of its own, never this host (test_server_host_file.py).
for line in ("other=1\nqv_server_host=\n", " qv_server_host =127.0.0.1\n"):
    with open(HOSTFILE, "w") as f:
        f.write(line)
    r, reqs = requests_of(["-c"])
    c.equal(f"server host file {line!r}: no connection", reqs, [])
    c.result(f"server host file {line!r}", r, rc=254)
    c.check(f"server host file {line!r}: said", "names no Corvane server" in r.err, repr(r))
r, reqs = requests_of(["-NS", "-S", "127.0.0.1", "-c"])
c.equal("-NS wins over -S and the file", reqs, [])
c.check("-NS taken out", "not known" not in r.err and "flag -d not present" in r.err, repr(r))
os.remove(HOSTFILE)

# A refused registration: message 348 and -2, and no unregistration.
server.register_error = True
r, reqs = requests_of(["-S", "127.0.0.1"], command="chvntprt")
c.result("refused registration", r, rc=254,
         err="chvntprt: Connecting to Corvane server localhost ..." + FAILED)
c.equal("refused registration requests", reqs, [(6, 1)])
server.register_error = False

# Nothing listens on the server's port: the registration is refused at once
# (the kernel's answer), message 348 and -2 long before the protocol's
# time-out of 180 s (the bound leaves room for a loaded machine).
server.stop = True
server.join()
server.sock.close()
for command in ("lsvntprt", "corvane"):
    start = time.monotonic()
    r = run([f"{BIN}/{command}"], env=E, timeout=30)
    took = time.monotonic() - start
    c.result(f"{command} without a server", r, rc=254,
             err=f"{command}: Connecting to Corvane server localhost ..." + FAILED)
    c.check(f"{command} without a server: at once", took < 15.0, took)
c.report()
