#!/usr/bin/env python3
"""A print server that follows a script, step by step, on each data
connection: the stand-in of the print path's generated conversations
(tests/e2e/printpath/convo.py writes the scripts).

  printserver_script.py --dir DIR --port P --ir-port I --script FILE
                        [--shift FILE,FILE]

The data port takes a port header (length of what follows offset 3 in 2
bytes, then that many bytes and 4 more). On a job sender's header (kind
0x11, byte 6) the NPA packets that follow (A5, length in 2 bytes, body) are
followed to answer the start job ("A5 00 06 50 05 00 00 80 00") with "A5 00
06 50 05 00 00 12 34"; nothing else is answered. The IR port takes
connections and reads them until they end (or is refused: "ir": "refused").

The script (JSON): {"rcvbuf": W, "before": [steps], "conns": [[steps],
...], "tail": HEX, "size": N}. W (0: the kernel's) is the receive buffer of every data connection.
"before" runs before the data port listens: ["refuse", T] (the port not
there for T seconds) or ["ignore", T] (the port there, its queue full, so
that a client's connection attempts go unanswered for T seconds). The K-th
data connection runs conns[K-1]; one past the list reads everything until
the client closes. Steps of a connection:
  ["read", N]        read until N bytes of the job's data came in (after
                     the port header; a job sender's data packets'
                     contents, to the end of the packet that holds the
                     N-th byte); ["read", "end"] until what was read ends
                     with the job's last bytes ("tail" of the script; on a
                     plain connection until "size" bytes of data came)
  ["rate", R]        from here on read at most R bytes a second
  ["pause", T]       read nothing for T seconds (a long pause on the
                     client's clocks, moved on by --shift, below)
  ["wait", CUE]      read nothing until the cue holds: "fin" (the
                     client's FIN came, the bytes before it maybe unread),
                     "tail" (the bytes held unread hold the job's last
                     bytes, "tail" of the script, hex: the client handed
                     the whole job over), "unread:N" (at least N bytes held unread)
  ["respond", HEX]   send these bytes
  ["fin"]            close the sending side (a FIN), reading on
  ["reset"]          close with a reset (zero linger), unread bytes or not
  ["close"]          close the socket: with bytes unread, the kernel
                     resets; else a FIN
  ["read_all"]       read until the client's FIN, then close
A connection whose steps ran out without an end reads until the client's
FIN and closes.

A pause above REAL_PAUSE (10) seconds runs on the client's clocks: for
10 s of real time, during which the files of --shift (the clockshift
preload's CLOCKSHIFT_FILE and CLOCKSHIFT_MONOTONIC_FILE, on a file system
with strictatime) move on by the rest, in steps of 30 s or a quarter of
it, each once the client read its clock after the step before (the file's
access time; "clock-unread" says the client did not look within 20 s;
once the file "sender-ended" is in --dir, the client is not waited for).

Under --dir: events.jsonl (one JSON object per event: "conn" with its
number, "step" for each step begun, "steps-done" once its steps ran out
and it reads on, "end" with what the connection came to:
bytes read, bytes unread at the end, whether a reset or a FIN went, whether
the client's FIN came) and conn-N.bin (every byte read on connection N, in
order)."""
import argparse
import fcntl
import json
import os
import socket
import struct
import termios
import threading
import time

LOCK = threading.Lock()
ARGS = None
SCRIPT = None
START_REPLY = bytes.fromhex("A50006500500001234")
# tcpi_state values (include/net/tcp_states.h) after the client's FIN.
PEER_FIN_STATES = {6, 7, 8, 9, 11}   # time-wait, close, close-wait, last-ack, closing
# The longest pause taken in real time (longer than any of the senders'
# short waits).
REAL_PAUSE = 10


def event(**fields):
    fields["t"] = round(time.time(), 6)
    with LOCK:
        with open(os.path.join(ARGS.dir, "events.jsonl"), "a") as f:
            f.write(json.dumps(fields) + "\n")


def pause(seconds):
    """A pause of so many seconds as the client sees it: up to REAL_PAUSE
    seconds in real time; a longer one in REAL_PAUSE seconds, during which
    the client's clocks move on by the rest (any wait of the client up to
    that long wakes within the pause and reads them)."""
    files = ARGS.shift.split(",") if ARGS.shift else []
    if seconds <= REAL_PAUSE or not files:
        time.sleep(seconds)
        return
    start = time.monotonic()
    shift_clocks(files, seconds - REAL_PAUSE)
    time.sleep(max(0.0, start + REAL_PAUSE - time.monotonic()))


def shift_clocks(files, seconds):
    """Moves the client's clocks on by seconds, in steps of 30 s or a
    quarter of the whole, each once the client read its clock after the
    step before."""
    left = seconds
    while left > 0:
        step = min(max(30, seconds / 4), left)
        left -= step
        for path in files:
            now = int(open(path).read() or 0)
            with open(path + ".tmp", "w") as f:
                f.write(str(int(now + step)))
            os.rename(path + ".tmp", path)
        wrote = os.stat(files[-1]).st_mtime_ns
        end = time.monotonic() + 20
        while os.stat(files[-1]).st_atime_ns < wrote:
            if os.path.exists(os.path.join(ARGS.dir, "sender-ended")):
                return
            if time.monotonic() > end:
                event(ev="clock-unread", left=left)
                return
            time.sleep(0.01)


class Conn:
    """One data connection and its script."""

    def __init__(self, sock, number, steps):
        self.sock, self.number, self.steps = sock, number, steps
        self.total = 0
        self.rate = 0
        self.rate_from = None     # (time, total) where the rate began
        self.tail_bytes = b""     # the last bytes read, for the "end" cue
        self.parse = b""          # bytes not yet followed as header or packets
        self.header_left = None   # bytes of the port header still to come
        self.npa = None           # a job sender's connection
        self.data = 0             # bytes of the job's data read
        self.fin_sent = self.reset_sent = self.eof = False
        self.path = os.path.join(ARGS.dir, f"conn-{number}.bin")
        open(self.path, "wb").close()

    def unread(self):
        try:
            return struct.unpack("i", fcntl.ioctl(self.sock, termios.FIONREAD, b"\0" * 4))[0]
        except OSError:
            return 0

    def peer_fin(self):
        try:
            return self.sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[0] in PEER_FIN_STATES
        except OSError:
            return True

    def gone(self):
        """The client reset the connection."""
        try:
            return self.sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)[0] == 7
        except OSError:
            return True

    def follow(self, chunk):
        """Follows the port header and a job sender's packets; answers the
        start job."""
        self.parse += chunk
        while True:
            if self.header_left is None:
                if len(self.parse) < 7:
                    return
                self.header_left = struct.unpack(">H", self.parse[:2])[0] + 4
                self.npa = self.parse[6] == 0x11
            if self.header_left > 0:
                n = min(self.header_left, len(self.parse))
                self.header_left -= n
                self.parse = self.parse[n:]
                if self.header_left:
                    return
            if not self.npa:
                self.data += len(self.parse)
                self.parse = b""
                return
            if len(self.parse) < 3:
                return
            size = 3 + struct.unpack(">H", self.parse[1:3])[0]
            if len(self.parse) < size:
                return
            packet, self.parse = self.parse[:size], self.parse[size:]
            if packet[3:5] == b"\x50\x05":
                self.send(START_REPLY)
            elif packet[3:5] == b"\x20\x00":
                self.data += size - 5

    def read(self, limit):
        """Reads at most limit bytes, at the rate if one is set; False at
        the client's FIN or an error."""
        want = min(limit, 262144)
        if self.rate:
            if self.rate_from is None:
                self.rate_from = (time.monotonic(), self.total)
            t0, n0 = self.rate_from
            due = t0 + (self.total - n0) / self.rate
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            want = max(1, min(want, self.rate // 20))
        try:
            chunk = self.sock.recv(want)
        except OSError:
            chunk = b""
        if not chunk:
            self.eof = True
            return False
        with open(self.path, "ab") as f:
            f.write(chunk)
        self.total += len(chunk)
        self.tail_bytes = (self.tail_bytes + chunk)[-64:]
        self.follow(chunk)
        return True

    def at_end(self):
        """The job's end was read: a job sender's last bytes, or as many
        bytes of data as the job holds ("size" of the script)."""
        if self.npa:
            return self.cue("end")
        return self.npa is False and self.header_left == 0 and self.data >= SCRIPT.get("size", 0)

    def to_data(self, n):
        """At most how many bytes to read on the way to n bytes of data:
        exactly to it on a plain connection, a packet's worth on a job
        sender's."""
        if self.header_left is None:
            return 7 - len(self.parse)
        if self.header_left > 0:
            return self.header_left
        if self.npa:
            # To the end of the packet under way: a point in the data
            # ends with the packet that holds it, and no later byte.
            if len(self.parse) < 3:
                return 3 - len(self.parse)
            return max(1, 3 + struct.unpack(">H", self.parse[1:3])[0] - len(self.parse))
        return max(1, n - self.data)

    def send(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            pass

    def cue(self, what):
        tail = bytes.fromhex(SCRIPT.get("tail", ""))
        if what == "fin":
            return self.peer_fin()
        if what == "end":
            return self.tail_bytes.endswith(tail)
        if what == "tail":
            held = self.unread()
            if tail in self.tail_bytes:
                return True
            if held < len(tail):
                return False
            try:
                return tail in self.sock.recv(held, socket.MSG_PEEK)
            except OSError:
                return True
        if what.startswith("unread:"):
            return self.unread() >= int(what[7:]) or self.peer_fin()
        raise ValueError(what)

    def run(self):
        for step in self.steps:
            event(ev="step", conn=self.number, step=step, bytes=self.total, unread=self.unread())
            kind = step[0]
            if kind == "read" and step[1] == "end":
                while not self.at_end() and self.read(self.to_data(SCRIPT.get("size", 0))):
                    pass
                if self.eof:
                    break
            elif kind == "read":
                while self.data < step[1] and self.read(self.to_data(step[1])):
                    pass
                if self.eof:
                    break
            elif kind == "rate":
                self.rate, self.rate_from = step[1], None
            elif kind == "pause":
                pause(step[1])
                self.rate_from = None
            elif kind == "wait":
                while not self.cue(step[1]):
                    if self.gone():
                        event(ev="gone", conn=self.number, bytes=self.total)
                        break
                    time.sleep(0.005)
            elif kind == "respond":
                self.send(bytes.fromhex(step[1]))
            elif kind == "fin":
                self.fin_sent = True
                try:
                    self.sock.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
            elif kind == "reset":
                return self.end(reset=True)
            elif kind == "close":
                return self.end(reset=self.unread() > 0)
            elif kind == "read_all":
                break
        event(ev="steps-done", conn=self.number, bytes=self.total)
        while not self.eof and self.read(1 << 20):
            pass
        return self.end(reset=False)

    def end(self, reset):
        fields = {"bytes": self.total, "unread": self.unread(), "peer_fin": self.peer_fin(),
                  "fin_sent": self.fin_sent or not reset, "reset": reset, "eof": self.eof}
        if reset:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()
        event(ev="end", conn=self.number, **fields)


def ir_reader(sock):
    try:
        while sock.recv(4096):
            pass
    except OSError:
        pass
    sock.close()


def listener(port, backlog=16):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if SCRIPT.get("rcvbuf") and port == ARGS.port:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SCRIPT["rcvbuf"])
    s.bind(("127.0.0.1", port))
    s.listen(backlog)
    return s


def serve_ir():
    if SCRIPT.get("ir") == "refused":
        return
    s = listener(ARGS.ir_port)
    while True:
        conn, _ = s.accept()
        threading.Thread(target=ir_reader, args=(conn,), daemon=True).start()


def before():
    """What comes before the data port takes connections: the listening
    socket, and the client's connections that came in as the queue was
    emptied of ours (taken in order, served as any other)."""
    data, early = None, []
    for kind, seconds in SCRIPT.get("before", []):
        event(ev="before", kind=kind, seconds=seconds)
        if kind == "refuse":
            pause(seconds)
        elif kind == "ignore":
            # A full queue, taken by connections of our own: the kernel
            # drops the client's SYNs while it is full.
            data = listener(ARGS.port, 1)
            fillers = []
            while True:
                f = socket.socket()
                f.settimeout(0.5)
                try:
                    f.connect(("127.0.0.1", ARGS.port))
                except OSError:
                    f.close()
                    break
                fillers.append(f)
            time.sleep(seconds)
            # Ours are told from the client's by their ports: a client's
            # connection that got in meanwhile is kept, not closed.
            ours = {f.getsockname()[1] for f in fillers}
            data.settimeout(0.5)
            try:
                while True:
                    sock, peer = data.accept()
                    if peer[1] in ours:
                        sock.close()
                    else:
                        sock.settimeout(None)
                        early.append(sock)
            except OSError:
                pass
            data.settimeout(None)
            for f in fillers:
                f.close()
    return data or listener(ARGS.port), early


def main():
    global ARGS, SCRIPT
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--dir", required=True)
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--ir-port", type=int, required=True)
    p.add_argument("--script", required=True)
    p.add_argument("--shift", default="")
    ARGS = p.parse_args()
    SCRIPT = json.load(open(ARGS.script))
    os.makedirs(ARGS.dir, exist_ok=True)
    threading.Thread(target=serve_ir, daemon=True).start()
    print("ready", flush=True)
    data, early = before()
    event(ev="listening")
    conns = SCRIPT.get("conns", [])
    number = 0
    while True:
        sock = early.pop(0) if early else data.accept()[0]
        number += 1
        steps = conns[number - 1] if number <= len(conns) else [["read_all"]]
        event(ev="conn", conn=number)
        threading.Thread(target=Conn(sock, number, steps).run, daemon=True).start()


if __name__ == "__main__":
    main()
