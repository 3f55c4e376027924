#!/usr/bin/env python3
"""Stand-in for the TCP side of a Halvern print server.

Listens on the data port (9400: a port header, then NPA job packets or, for
the pseudo-terminal device's header, plain data), the raw port (9100) and the
intervention-required ports (9200 and up), where the job sender connects and
the print server sends IR messages, acknowledged by the client.

Port header: length of what follows offset 3 (2 bytes, big-endian), 00 08,
port digit, 00, kind (11 job sender, 01 device), 00, then submitting host,
job name, user and printer name, each NUL-terminated, then 7 bytes (job
sender: tracking address, 23 8A, 00; device: FF x 6, 00).

NPA packets: A5, length of the rest (2 bytes), flags and body. Start job
"A5 00 06 50 05 00 00 80 00" is answered with "A5 00 06 50 05 00 00" and the
job id (2 bytes); name job "A5 .. 50 E0 02 id(2) L text"; data "A5 n+2 20 00
data"; end of data "A5 00 02 00 00"; end of job "A5 00 06 40 05 01 00 id(2)".
A print server that misbehaves: --start-reply http answers the start job
with an HTTP error page and closes, --start-reply rejected with the reply's
error flag set (0x80: command rejected); --chatter N keeps sending printer
responses for N seconds once a job started (at --chatter-rate bytes a
second, 0 for as fast as the client takes them).

IR message: length N (counts itself), code, N-2 more bytes; the client
answers with the same bytes, byte 2 set to FF. A print server that floods
the channel once a job started: --ir-flood N sends on every IR channel N
times the IR message of code --ir-flood-code (44, Toner Low), each as soon
as the one before was acknowledged (--ir-flood-kind toner), or N malformed
bytes (length bytes of 1) as fast as the client reads them (garbage); an
"ir-flood-end" event then counts what was sent and acknowledged.

Everything received is recorded under --dir: events.jsonl (one JSON object
per event), conn-N.bin (the raw bytes of data connection N) and
job-N-K.data (the data of the K-th job of connection N). Cues: options for
what to do when a job starts or ends, and a control socket (--dir/control)
taking one JSON command per line:
  {"cmd": "ir", "code": 44, "rest": "0102"}   IR message on every IR channel
  {"cmd": "respond", "text": "..."}           printer response on the newest
                                              data connection
  {"cmd": "close"}                            close the newest data connection
  {"cmd": "reset"}                            reset it (RST, without a FIN)
  {"cmd": "wait-jobs", "count": 1}            answer once that many jobs ended
  {"cmd": "resume"}                           a connection stopped for good
                                              (--stop-after-bytes, --fin-when
                                              never) reads on ("resume-cue")
--close-after-bytes closes the first data connection once exactly that many
bytes came in; with --pause-before-close the client is left in the middle
of a write when it sees the close. --drop-after-bytes drops it instead, as
a print server that resets: once exactly that many bytes were read, it is
closed with a reset and what it still held unread is thrown away (the
"drop-cue" event counts those bytes as far as they were in at the drop,
and gives the size of the receive buffer). --close-unread-after-bytes stops
reading the first data connection once exactly that many bytes were read,
waits --pause-before-close seconds (the client's bytes go on arriving and are
acknowledged, unread), then closes its side (a FIN) and, --reset-gap seconds
later, the socket, whose kernel then resets the connection for the bytes left
unread (the "close-unread-cue" event counts them at the FIN and at the
close). --pause-after-bytes stops reading the first data connection for
--pause-seconds once that many bytes were read, then reads on ("pause-cue").
--close-on-eoj closes the data connection as soon as a job's end-of-job packet
was read (--pause-before-close seconds later: a print server that finishes
the job first). --idle-close closes (orderly, nothing unread) every data connection that
has received nothing for that many seconds, as a print server's port
time-out does ("idle-close"). --read-rate makes a slow printer: each data
connection is read at no more than that many bytes a second; --rcvbuf sets
the receive buffer of every data connection (SO_RCVBUF, before listening),
so that a small one keeps the client's bytes waiting in its own buffer.

A print server that stops and then ends, each step cued by the state of the
connection, never by a time: --stop-after-bytes stops reading the first data
connection once exactly that many bytes were read ("stop-cue") and then,
by --fin-when, closes its side (a FIN, "fin-cue": bytes read, unread, and
whether the client's own FIN had come): "never" stays silent for good, the
connection held open unread until the client goes ("peer-gone");
"peer-fin" once the client's FIN came (seen in the connection's TCP state,
the bytes before it unread); "tail=HEX" once the bytes held unread end with
those (the job's last bytes, or netsend's end-of-job packet: the client
handed over the whole job); "unread=N" once at least N bytes are held
unread. --reset-gap seconds after that FIN it resets the connection
("reset-cue"; closed with a zero linger time, so a reset whether or not
bytes are unread). --at-end ends a connection once the job's end came
(netsend's end-of-job packet, or the client's FIN on a plain connection),
everything read: "reset" with a reset and no FIN ("end-reset"), "fin-reset"
with a FIN and, --reset-gap seconds later, a reset ("fin-cue", then
"end-reset").
--respond-on-eoj sends a printer response once a job's end came: netsend's
end-of-job packet (then, with --close-on-eoj, an orderly close), or on a
plain connection the client's FIN ("responded-at-end"; the connection then
closes in order).
"""
import argparse
import fcntl
import json
import os
import socket
import socketserver
import struct
import sys
import termios
import threading
import time

LOCK = threading.Lock()
ARGS = None
DATA_CONNS = []   # open data connections, newest last
IR_CONNS = []
RESETS = set()    # data connections to be reset when their handler ends
COUNTERS = {"conn": 0, "jobs": 0}
JOBS_DONE = threading.Condition(LOCK)
IR_OPEN = threading.Condition(LOCK)   # an IR channel was taken in
JOB_STARTED = threading.Event()   # a job's first packet or byte came in
RESUMED = threading.Event()       # a stopped connection is to read on


def event(**fields):
    fields["t"] = round(time.time(), 6)
    with LOCK:
        with open(os.path.join(ARGS.dir, "events.jsonl"), "a") as f:
            f.write(json.dumps(fields) + "\n")


def unescape(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


class Reader:
    """Reads exact byte counts from a connection, recording every byte."""

    def __init__(self, sock, conn_id):
        self.sock, self.conn_id = sock, conn_id
        self.buf = b""
        self.path = os.path.join(ARGS.dir, f"conn-{conn_id}.bin")
        self.total = 0
        self.closed_by_us = False
        self.close_due = False    # the limit came in: close once its packets were read
        self.started = None
        self.paused = False
        self.eof = False          # the client's FIN was read
        if ARGS.idle_close:
            sock.settimeout(ARGS.idle_close)

    def pace(self):
        """A slow printer (--read-rate): what came so far is taken no faster
        than the rate from the first byte on."""
        if self.started is None:
            self.started = time.monotonic()
        due = self.started + self.total / ARGS.read_rate
        delay = due - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    def fill(self):
        if self.close_due:
            self.close_due = False
            self.close()
            return False
        want = 262144
        if ARGS.read_rate:
            want = max(1, min(want, ARGS.read_rate // 20))
            self.pace()
        limit = (ARGS.close_after_bytes or ARGS.drop_after_bytes or ARGS.close_unread_after_bytes
                 or ARGS.stop_after_bytes)
        if limit and self.conn_id == 1 and not self.closed_by_us:
            want = max(1, min(want, limit - self.total))   # stop at exactly the limit
        if ARGS.pause_after_bytes and self.conn_id == 1 and not self.paused:
            want = max(1, min(want, ARGS.pause_after_bytes - self.total))
        try:
            chunk = self.sock.recv(want)
        except socket.timeout:
            event(ev="idle-close", conn=self.conn_id, bytes=self.total)
            return False
        except OSError:
            chunk = b""
        if not chunk:
            self.eof = True
            return False
        with open(self.path, "ab") as f:
            f.write(chunk)
        self.total += len(chunk)
        self.buf += chunk
        if ARGS.drop_after_bytes and self.conn_id == 1 and self.total >= ARGS.drop_after_bytes \
                and not self.closed_by_us:
            self.closed_by_us = True
            self.drop()
            return False
        if ARGS.close_unread_after_bytes and self.conn_id == 1 and not self.closed_by_us \
                and self.total >= ARGS.close_unread_after_bytes:
            self.closed_by_us = True
            self.close_unread()
            return False
        if ARGS.stop_after_bytes and self.conn_id == 1 and not self.closed_by_us \
                and self.total >= ARGS.stop_after_bytes:
            self.closed_by_us = True
            return self.stop()
        if ARGS.pause_after_bytes and self.conn_id == 1 and not self.paused \
                and self.total >= ARGS.pause_after_bytes:
            self.paused = True
            event(ev="pause-cue", conn=self.conn_id, bytes=self.total)
            time.sleep(ARGS.pause_seconds)
        limit = ARGS.close_after_bytes
        if limit and self.conn_id == 1 and self.total >= limit and not self.closed_by_us:
            # The packets that came up to the limit are read first: one recv
            # can bring several of them together with the limit's bytes.
            self.closed_by_us = True
            self.close_due = True
        return True

    def close(self):
        """The printer closes the connection (--close-after-bytes)."""
        event(ev="close-cue", conn=self.conn_id, bytes=self.total)
        # A slow printer: the client's writes stay partial for a while
        # before it learns of the close.
        if ARGS.pause_before_close:
            time.sleep(ARGS.pause_before_close)
        # An orderly close: no more answers; what still comes is taken
        # (and recorded) until the client closes too.
        try:
            self.sock.shutdown(socket.SHUT_WR)
            with open(self.path, "ab") as f:
                while True:
                    chunk = self.sock.recv(262144)
                    if not chunk:
                        break
                    f.write(chunk)
                    self.total += len(chunk)
        except OSError:
            pass

    def drop(self):
        """The printer drops the connection (--drop-after-bytes): a reset,
        and what it had taken in but not read is gone."""
        unread = self.unread()
        rcvbuf = self.sock.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()
        event(ev="drop-cue", conn=self.conn_id, bytes=self.total, unread=unread, rcvbuf=rcvbuf)

    def unread(self):
        return struct.unpack("i", fcntl.ioctl(self.sock, termios.FIONREAD, b"\0" * 4))[0]

    def close_unread(self):
        """The printer closes with bytes unread (--close-unread-after-bytes):
        its FIN, then the close, which its kernel turns into a reset."""
        time.sleep(ARGS.pause_before_close)
        at_fin = self.unread()
        self.sock.shutdown(socket.SHUT_WR)
        time.sleep(ARGS.reset_gap)
        at_close = self.unread()
        self.sock.close()
        event(ev="close-unread-cue", conn=self.conn_id, bytes=self.total, unread_at_fin=at_fin,
              unread_at_close=at_close)

    def tcp_state(self):
        """The connection's TCP state (tcpi_state of TCP_INFO), by name."""
        try:
            info = self.sock.getsockopt(socket.IPPROTO_TCP, socket.TCP_INFO, 8)
        except OSError:
            return "gone"
        return TCP_STATES.get(info[0], str(info[0]))

    def peer_fin(self):
        """Whether the client's FIN came (the bytes before it maybe unread)."""
        return self.tcp_state() in ("close-wait", "last-ack", "closing", "time-wait", "close", "gone")

    def unread_tail(self, n):
        """The last n bytes held unread (peeked, left in place)."""
        held = self.unread()
        if held < n:
            return b""
        return self.sock.recv(held, socket.MSG_PEEK)[-n:]

    def fin_due(self):
        how = ARGS.fin_when
        if how == "peer-fin":
            return self.peer_fin()
        if how.startswith("tail="):
            tail = bytes.fromhex(how[5:])
            return self.unread_tail(len(tail)) == tail
        if how.startswith("unread="):
            return self.unread() >= int(how[7:])
        return False

    def stop(self):
        """The printer stops reading (--stop-after-bytes) and, cued by the
        connection's state (--fin-when), closes its side and then resets;
        one stopped for good reads on once told to ("resume"). True when it
        reads on."""
        event(ev="stop-cue", conn=self.conn_id, bytes=self.total)
        while not self.fin_due():
            if ARGS.fin_when == "never" and RESUMED.is_set():
                event(ev="resume-cue", conn=self.conn_id, bytes=self.total, unread=self.unread())
                return True
            if ARGS.fin_when == "never" and self.tcp_state() in ("close", "gone"):
                event(ev="peer-gone", conn=self.conn_id, bytes=self.total)
                return False
            if ARGS.fin_when == "never" and self.peer_fin():
                event(ev="peer-gone", conn=self.conn_id, bytes=self.total, unread=self.unread())
                self.sock.close()
                return False
            time.sleep(0.01)
        self.fin_then_reset("reset-cue")
        return False

    def fin_then_reset(self, name):
        """A FIN, and --reset-gap seconds later a reset."""
        fields = {"unread": self.unread(), "peer_fin": self.peer_fin()}
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        event(ev="fin-cue", conn=self.conn_id, bytes=self.total, **fields)   # once the FIN went
        time.sleep(ARGS.reset_gap)
        self.reset(name)

    def reset(self, name):
        """Closes with a zero linger time: a reset, bytes unread or not."""
        fields = {"unread": self.unread(), "state": self.tcp_state()}
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()
        event(ev=name, conn=self.conn_id, bytes=self.total, **fields)

    def end_job(self):
        """The job's end came, everything read: ends as --at-end says."""
        if ARGS.at_end == "reset":
            self.reset("end-reset")
        elif ARGS.at_end == "fin-reset":
            self.fin_then_reset("end-reset")

    def take(self, n):
        while len(self.buf) < n:
            if not self.fill():
                return None
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def drain(self):
        """Hands out whatever arrives until the peer closes."""
        while True:
            if self.buf:
                out, self.buf = self.buf, b""
                yield out
            if not self.fill():
                return


def send(sock, data):
    try:
        sock.sendall(data)
    except OSError:
        pass


def read_header(r):
    head = r.take(2)
    if head is None:
        return None
    length = struct.unpack(">H", head)[0]
    rest = r.take(length + 2)
    if rest is None:
        return None
    raw = head + rest
    fields = raw[8:-7].split(b"\0")
    return {
        "length": length, "fixed": raw[2:4].hex(), "port": chr(raw[4]), "b5": raw[5],
        "kind": raw[6], "b7": raw[7],
        "strings": [s.decode("latin-1") for s in fields[:-1]] if fields else [],
        "tail": raw[-7:].hex(), "hex": raw.hex(),
    }


def npa_session(r, sock, conn_id, chatter):
    job = 0
    data = None
    while True:
        head = r.take(3)
        if head is None:
            return
        if head[0] != 0xA5:
            event(ev="bad-packet", conn=conn_id, hex=head.hex())
            return
        length = struct.unpack(">H", head[1:3])[0]
        body = r.take(length)
        if body is None:
            event(ev="short-packet", conn=conn_id, hex=head.hex())
            return
        pkt = head + body
        if body[:2] == b"\x50\x05":
            JOB_STARTED.set()
            job += 1
            data = bytearray()
            event(ev="packet", conn=conn_id, kind="start", hex=pkt.hex())
            reply = bytes([0xA5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00]) + struct.pack(">H", ARGS.job_id)
            if ARGS.no_start_reply:
                continue
            if ARGS.start_reply == "http":
                send(sock, HTTP_ERROR_PAGE)
                event(ev="start-answered", conn=conn_id, how="http")
                try:
                    sock.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                continue
            if ARGS.start_reply == "rejected":
                reply = bytes([0xA5, 0x00, 0x06, 0xD0, 0x05, 0x00, 0x00, 0x00, 0x00])
                send(sock, reply)
                event(ev="start-answered", conn=conn_id, how="rejected")
                continue
            if ARGS.split_reply:
                send(sock, reply[:4])
                time.sleep(0.3)
                send(sock, reply[4:])
            else:
                send(sock, reply)
            if ARGS.ir_on_start is not None:
                send_ir_on_start()
            if ARGS.respond_on_start:
                send(sock, unescape(ARGS.respond_on_start))
            chatter.start(sock, conn_id)
        elif body[:3] == b"\x50\xE0\x02":
            jid = struct.unpack(">H", body[3:5])[0]
            tlen = body[5]
            event(ev="packet", conn=conn_id, kind="name", job_id=jid, length=length,
                  text_length=tlen, text=body[6:].decode("latin-1"), hex=pkt.hex())
        elif body[:2] == b"\x20\x00":
            event(ev="packet", conn=conn_id, kind="data", size=length - 2) if ARGS.log_data else None
            if data is not None:
                data += body[2:]
        elif pkt == b"\xA5\x00\x02\x00\x00":
            event(ev="packet", conn=conn_id, kind="eod", hex=pkt.hex())
        elif body[:4] == b"\x40\x05\x01\x00":
            jid = struct.unpack(">H", body[4:6])[0]
            path = os.path.join(ARGS.dir, f"job-{conn_id}-{job}.data")
            with open(path, "wb") as f:
                f.write(bytes(data or b""))
            event(ev="packet", conn=conn_id, kind="eoj", job_id=jid, hex=pkt.hex(),
                  data_bytes=len(data or b""), file=path)
            if ARGS.respond_on_eoj:
                send(sock, unescape(ARGS.respond_on_eoj))
            with JOBS_DONE:
                COUNTERS["jobs"] += 1
                JOBS_DONE.notify_all()
            if ARGS.close_on_eoj:
                time.sleep(ARGS.pause_before_close)
                event(ev="close-on-eoj", conn=conn_id)
                return
            if ARGS.at_end:
                r.end_job()
                return
        else:
            event(ev="packet", conn=conn_id, kind="unknown", hex=pkt.hex())


def raw_session(r, sock, conn_id, chatter):
    total = 0
    for chunk in r.drain():
        if total == 0:
            JOB_STARTED.set()
            chatter.start(sock, conn_id)
        if total == 0 and ARGS.respond_on_start:
            send(sock, unescape(ARGS.respond_on_start))
        if total == 0 and ARGS.ir_on_start is not None:
            send_ir_on_start()
        total += len(chunk)
    event(ev="raw-end", conn=conn_id, bytes=total)
    if ARGS.respond_on_eoj and r.eof:
        send(sock, unescape(ARGS.respond_on_eoj))
        event(ev="responded-at-end", conn=conn_id)
    if ARGS.at_end and r.eof:
        r.end_job()


class DataHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        port = sock.getsockname()[1]
        with LOCK:
            COUNTERS["conn"] += 1
            conn_id = COUNTERS["conn"]
            DATA_CONNS.append(sock)
        event(ev="data-conn", conn=conn_id, port=port)
        r = Reader(sock, conn_id)
        chatter = Chatter()
        try:
            if port == ARGS.raw_port:
                raw_session(r, sock, conn_id, chatter)
            else:
                h = read_header(r)
                if h is None:
                    event(ev="no-header", conn=conn_id)
                    return
                event(ev="header", conn=conn_id, **h)
                if h["kind"] == 0x11:
                    npa_session(r, sock, conn_id, chatter)
                else:
                    raw_session(r, sock, conn_id, chatter)
        finally:
            chatter.join()   # the socket closes only after the chatter ended
            with LOCK:
                if sock in DATA_CONNS:
                    DATA_CONNS.remove(sock)
            event(ev="closed", conn=conn_id, bytes=r.total)


HTTP_BODY = b"<html><body><h1>400 Bad Request</h1></body></html>\r\n"
HTTP_ERROR_PAGE = (b"HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nConnection: close\r\n"
                   b"Content-Length: %d\r\n\r\n" % len(HTTP_BODY)) + HTTP_BODY


class Chatter:
    """A printer that keeps talking: lines of response text on the data
    connection for --chatter seconds, from a thread of its own."""

    LINE = b"@PJL USTATUS DEVICE CODE=10001 DISPLAY=\"READY\" ONLINE=TRUE  #%08d\n"

    def __init__(self):
        self.thread = None

    def start(self, sock, conn_id):
        if ARGS.chatter and self.thread is None:
            self.thread = threading.Thread(target=self.run, args=(sock, conn_id), daemon=True)
            self.thread.start()

    def run(self, sock, conn_id):
        event(ev="chatter-start", conn=conn_id)
        end = time.time() + ARGS.chatter
        total, n, step = 0, 0, 0.05
        rate = ARGS.chatter_rate
        while time.time() < end:
            # Joined once: a block grown line by line is copied again and
            # again, which some builds of Python do too slowly to keep the rate.
            lines, size = [], 0
            want = int(rate * step) if rate else 65536
            while size < want:
                lines.append(Chatter.LINE % n)
                size += len(lines[-1])
                n += 1
            block = b"".join(lines)
            try:
                sock.sendall(block)
            except OSError:
                break
            total += len(block)
            if rate:
                time.sleep(step)
        event(ev="chatter-end", conn=conn_id, bytes=total, lines=n)

    def join(self):
        if self.thread is not None:
            self.thread.join()


def send_ir(code, rest):
    msg = bytes([2 + len(rest), code]) + rest
    with LOCK:
        conns = list(IR_CONNS)
    for s in conns:
        send(s, msg)
    event(ev="ir-sent", hex=msg.hex(), channels=len(conns))


def send_ir_on_start():
    """--ir-on-start: the message goes out once the client's IR channel was
    taken in (the client opens it on its own, after the data connection)."""
    with IR_OPEN:
        IR_OPEN.wait_for(lambda: IR_CONNS, timeout=60)
    send_ir(ARGS.ir_on_start, b"\x01\x02")


def ir_flood(sock, port):
    """Floods one IR channel once a job started (--ir-flood); what the
    client sent back that is not an acknowledgement of the flood is left
    in the returned buffer."""
    JOB_STARTED.wait()
    sent = acked = 0
    buf = b""
    msg = bytes([4, ARGS.ir_flood_code, 1, 2])
    ack = bytes([4, ARGS.ir_flood_code, 0xFF, 2])
    try:
        while sent < ARGS.ir_flood:
            if ARGS.ir_flood_kind == "garbage":
                sent += sock.send(b"\x01" * min(4096, ARGS.ir_flood - sent))
                continue
            sock.sendall(msg)
            sent += 1
            while len(buf) < len(ack):
                chunk = sock.recv(4096)
                if not chunk:
                    raise OSError("closed")
                buf += chunk
            while buf.startswith(ack):
                acked += 1
                buf = buf[len(ack):]
    except OSError:
        pass
    event(ev="ir-flood-end", port=port, kind=ARGS.ir_flood_kind, sent=sent, acked=acked)
    return buf


class IrHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        port = sock.getsockname()[1]
        with IR_OPEN:
            IR_CONNS.append(sock)
            IR_OPEN.notify_all()
        event(ev="ir-conn", port=port)
        try:
            buf = ir_flood(sock, port) if ARGS.ir_flood else b""
            while True:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                buf += chunk
                while buf and len(buf) >= buf[0] > 0:
                    n = buf[0]
                    event(ev="ir-ack", port=port, hex=buf[:n].hex())
                    buf = buf[n:]
        except OSError:
            pass
        finally:
            with LOCK:
                IR_CONNS.remove(sock)
            event(ev="ir-closed", port=port)


class ControlHandler(socketserver.StreamRequestHandler):
    def handle(self):
        for line in self.rfile:
            try:
                cmd = json.loads(line)
            except ValueError:
                self.wfile.write(b"bad\n")
                continue
            what = cmd.get("cmd")
            if what == "ir":
                send_ir(int(cmd["code"]), bytes.fromhex(cmd.get("rest", "0102")))
            elif what == "ir-raw":
                with LOCK:
                    conns = list(IR_CONNS)
                for s in conns:
                    send(s, bytes.fromhex(cmd["hex"]))
            elif what == "respond":
                with LOCK:
                    s = DATA_CONNS[-1] if DATA_CONNS else None
                if s is not None:
                    send(s, unescape(cmd["text"]))
            elif what == "close":
                with LOCK:
                    s = DATA_CONNS[-1] if DATA_CONNS else None
                if s is not None:
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
            elif what == "reset":
                # A reset and nothing else: the connection's handler, woken
                # by the shutdown of the reading side, closes it with a zero
                # linger time (RST) and never sends a FIN before.
                with LOCK:
                    s = DATA_CONNS[-1] if DATA_CONNS else None
                    if s is not None:
                        RESETS.add(s)
                if s is not None:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    try:
                        s.shutdown(socket.SHUT_RD)
                    except OSError:
                        pass
            elif what == "resume":
                RESUMED.set()
            elif what == "wait-jobs":
                with JOBS_DONE:
                    JOBS_DONE.wait_for(lambda: COUNTERS["jobs"] >= cmd["count"],
                                       timeout=cmd.get("timeout", 30))
            elif what == "ir-channels":
                deadline = time.time() + cmd.get("timeout", 10)
                while time.time() < deadline:
                    with LOCK:
                        if len(IR_CONNS) >= cmd.get("count", 1):
                            break
                    time.sleep(0.05)
            self.wfile.write(b"ok\n")
            self.wfile.flush()


# tcpi_state values (include/net/tcp_states.h).
TCP_STATES = {1: "established", 2: "syn-sent", 3: "syn-recv", 4: "fin-wait1", 5: "fin-wait2",
              6: "time-wait", 7: "close", 8: "close-wait", 9: "last-ack", 10: "listen", 11: "closing"}


class TcpServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True

    def server_bind(self):
        # Accepted connections inherit the listening socket's buffer size.
        if ARGS.rcvbuf and self.RequestHandlerClass is DataHandler:
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, ARGS.rcvbuf)
        super().server_bind()

    def shutdown_request(self, request):
        with LOCK:
            reset = request in RESETS
            RESETS.discard(request)
        if reset:
            self.close_request(request)   # zero linger time: RST, no FIN
        else:
            super().shutdown_request(request)


class UnixServer(socketserver.ThreadingUnixStreamServer):
    daemon_threads = True


def main():
    global ARGS
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--dir", required=True)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--data-port", type=int, default=9400)
    p.add_argument("--raw-port", type=int, default=9100)
    p.add_argument("--ir-ports", default="9200,9201,9202")
    p.add_argument("--no-data", action="store_true", help="refuse the data port")
    p.add_argument("--no-raw", action="store_true", help="refuse the raw port")
    p.add_argument("--job-id", type=lambda s: int(s, 0), default=0x1234)
    p.add_argument("--split-reply", action="store_true", help="start reply in 4 + 5 bytes")
    p.add_argument("--no-start-reply", action="store_true")
    p.add_argument("--ir-on-start", type=int,
                   help="IR code sent when a job starts (once an IR channel is open)")
    p.add_argument("--respond-on-start", help="printer response when a job starts")
    p.add_argument("--respond-on-eoj", help="printer response at the end of a job")
    p.add_argument("--close-on-eoj", action="store_true",
                   help="close the data connection once a job ended (end of job read)")
    p.add_argument("--close-after-bytes", type=int, default=0,
                   help="close the first data connection (orderly) after this many bytes")
    p.add_argument("--drop-after-bytes", type=int, default=0,
                   help="drop the first data connection (reset) after this many bytes")
    p.add_argument("--close-unread-after-bytes", type=int, default=0,
                   help="close the first data connection with bytes unread (FIN, then a reset)")
    p.add_argument("--pause-before-close", type=float, default=0,
                   help="seconds without reading before that close")
    p.add_argument("--reset-gap", type=float, default=0,
                   help="seconds between the FIN and the reset (--close-unread-after-bytes, "
                   "--fin-when, --at-end fin-reset)")
    p.add_argument("--pause-after-bytes", type=int, default=0,
                   help="stop reading the first data connection after this many bytes")
    p.add_argument("--pause-seconds", type=float, default=1,
                   help="for so long (--pause-after-bytes)")
    p.add_argument("--idle-close", type=float, default=0,
                   help="close a data connection that received nothing for so many seconds")
    p.add_argument("--stop-after-bytes", type=int, default=0,
                   help="stop reading the first data connection after this many bytes")
    p.add_argument("--fin-when", default="never",
                   help="then close its side: never, peer-fin, tail=HEX or unread=N")
    p.add_argument("--at-end", choices=["reset", "fin-reset"],
                   help="end a connection whose job ended: a reset, or a FIN and then a reset")
    p.add_argument("--rcvbuf", type=int, default=0, help="receive buffer of the data connections")
    p.add_argument("--log-data", action="store_true", help="an event per data packet")
    p.add_argument("--read-rate", type=int, default=0,
                   help="bytes a second taken from a data connection (0: as fast as they come)")
    p.add_argument("--start-reply", choices=["ok", "http", "rejected"], default="ok",
                   help="answer to a start job: the reply, an HTTP error page, an error reply")
    p.add_argument("--chatter", type=float, default=0,
                   help="seconds of printer responses once a job started")
    p.add_argument("--chatter-rate", type=int, default=0,
                   help="bytes a second of those responses (0: as fast as taken)")
    p.add_argument("--ir-flood", type=int, default=0,
                   help="IR messages (or bytes) on every IR channel once a job started")
    p.add_argument("--ir-flood-kind", choices=["toner", "garbage"], default="toner",
                   help="a condition again as soon as acknowledged, or malformed bytes")
    p.add_argument("--ir-flood-code", type=int, default=44, help="the condition's IR code")
    ARGS = p.parse_args()
    os.makedirs(ARGS.dir, exist_ok=True)
    servers = []
    if not ARGS.no_data:
        servers.append(TcpServer((ARGS.host, ARGS.data_port), DataHandler))
    if not ARGS.no_raw:
        servers.append(TcpServer((ARGS.host, ARGS.raw_port), DataHandler))
    for port in ARGS.ir_ports.split(","):
        if port:
            servers.append(TcpServer((ARGS.host, int(port)), IrHandler))
    control = os.path.join(ARGS.dir, "control")
    if os.path.exists(control):
        os.unlink(control)
    servers.append(UnixServer(control, ControlHandler))
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    event(ev="ready")
    print("ready", flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
