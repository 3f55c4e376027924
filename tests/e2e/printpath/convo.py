#!/usr/bin/env python3
"""Generated conversations between the print path's senders and a scripted
print server (tests/standins/printserver_script.py), judged by an oracle
written from the README's rules:
  - a job is printed (status 0, no "Connection to printer was lost.", the
    device names no job) exactly when the print server read every byte of
    it and no reset came;
  - else it is lost: the notice, status 1 (the status the spoolers try
    again), and no byte of it over a second connection;
  - rows no sender can tell (a reset after both sides' closes, bytes thrown
    away after them) are listed apart: either verdict, told as it is.
A conversation is made from its seed alone (generate), so a failure is
reproduced from it:
  tests/sandbox/run -b build -- python3 tests/e2e/printpath/convo.py SEED [SENDER]
runs one and prints its script, what happened and the verdict. Pauses that
outrun a sender's waits run on its clocks (the clockshift preload), each
step once it looked; every other step of the print server is cued by byte
counts and the connection's state, so a seed takes the same path on a
loaded machine."""
import json
import os
import random
import re
import struct
import subprocess
import sys
import threading
import time

SRC = os.environ["CORVANE_SRC"]
BUILD = os.environ["CORVANE_BUILD"]
sys.path.insert(0, os.path.join(SRC, "tests/lib"))
from e2e import BIN, json_lines, read_text  # noqa: E402

STANDIN = os.path.join(SRC, "tests/standins/printserver_script.py")
CLOCKSHIFT = os.path.join(BUILD, "tests/e2e/printpath/clockshift.so")
NS, NP = f"{BIN}/netsend", f"{BIN}/netpty"
LOST = "Connection to printer was lost."
UNACKED = re.compile(r"had not acknowledged (\d+) bytes")
ACK_SPAN = 65536
NAMED = "Job {}, begun [^\n]*, (was not printed whole|may not have been printed whole)"
EOJ = bytes.fromhex("A50006400501001234")   # netsend's end of job (the stand-in's job id)
# netpty's port header for a device or filter job (port 1, kind 01).
HEADER = (struct.pack(">H", 8 + 8 + 7 - 4) + b"\x00\x08\x31\x00\x01\x00" + b" \0 \0 \0 \0"
          + b"\xff" * 6 + b"\x00")
SENDERS = ("netsend", "filter", "device")
CLOCK_DIR = "/tmp/convo-clocks"
# The longest a conversation may run, from its start to the sender's end
# and the print server's last connection's: a pause of a quarter of an
# hour runs in seconds on the sender's clocks, and the slowest row takes
# about a minute alone. Past it the sender is killed and the conversation
# fails, naming what it waited for.
CONVERSATION_LIMIT = 200


# --- Generation -------------------------------------------------------------

def job_size(rng):
    return rng.choice([1, rng.randint(2, 2000), rng.randint(2000, 60000), rng.randint(60000, 300000)])


def fault(rng, sender, size, allow_untold=True):
    """A script for one connection: its kind and (label, steps, rcvbuf,
    verdict). Byte positions count the job's data; one in the middle of
    the job leaves at least a byte of it unread (a job of one byte is cut
    before it)."""
    at = min(size - 1, max(1, int(size * rng.uniform(0.05, 0.9))))
    gap = rng.choice([0.1, 0.5, 1.5, 3])
    pause = rng.choice([0.5, 2, 8, 30, 90, 900])
    kinds = ["good", "slow", "pause", "pause-at-end", "respond", "respond-at-end", "fin-mid", "reset-mid",
             "close-unread", "fin-reset", "reset-at-end"]
    if allow_untold and sender != "device":
        kinds.append("after-both-closes")
    kind = rng.choice(kinds)
    if kind == "fin-mid" and size < 2:
        kind = "reset-mid"   # a close in the middle needs a byte before it
    return kind, script(rng, kind, sender, size, at, gap, pause)


def script(rng, kind, sender, size, at, gap, pause):
    """The steps of a kind of conversation: (label, steps, rcvbuf,
    verdict)."""
    text = b"@PJL USTATUS JOB\r\nEND\r\n".hex()
    if kind == "good":
        return kind, [], 0, "printed"
    if kind == "slow":
        # Kept to a few seconds a job.
        rate = max(rng.choice([20000, 60000, 150000]), size // 3)
        return f"slow {rate} B/s", [["rate", rate]], 16384, "printed"
    if kind == "pause":
        return f"pause {pause} s at {at}", [["read", at], ["pause", pause]], 0, "printed"
    if kind == "pause-at-end":
        # Paused once the whole job sits in its buffer (the sender has
        # handed over its last byte), from a point near the end.
        at = max(1, size - rng.randint(1, 120000))
        return f"pause {pause} s at {at}, the job in the buffer", [["read", at], ["wait", "tail"],
                                                                   ["pause", pause]], 262144, "printed"
    if kind == "respond":
        return f"a response at {at}", [["read", at], ["respond", text]], 0, "printed"
    if kind == "respond-at-end":
        # The printer answers at the job's end and closes in order.
        return "a response at the end, then a close", [["read", "end"], ["respond", text], ["fin"]], 0, "printed"
    if kind == "fin-mid":
        # On the device a small job may have ended, all of it acknowledged,
        # before the print server's close reaches the daemon: then it was
        # taken whole (the print server reads on), else it is lost.
        return f"its side closed at {at}, reading on", [["read", at], ["fin"]], 0, \
            "either" if sender == "device" else "lost"
    if kind == "reset-mid":
        # A reset before any byte (a job of one byte) may come before the
        # sender's first write on the connection: it tries a new one, where
        # the job prints; or after it, and the job is lost.
        return f"a reset at {at}", [["read", at], ["reset"]], 0, \
            "lost or tried again" if at == 0 and sender != "device" else "lost"
    if kind == "close-unread":
        # netsend's data comes in packets of up to about a kilobyte, read
        # whole: past the one that holds the point, its last packets (14
        # bytes) are sure to come.
        unread = rng.randint(1, max(1, min(4096, size - at)))
        if sender == "netsend":
            unread = min(unread, 14)
        return (f"closed at {at} with at least {unread} bytes unread",
                [["read", at], ["wait", f"unread:{unread}"], ["close"]], 0, "lost")
    if kind == "fin-reset":
        # Its side closed with the job's rest held unread, then a reset
        # within the grace.
        at = max(1, size - rng.randint(1, 120000))
        return (f"closed at {at} once the job came, reset {gap} s later",
                [["read", at], ["wait", "tail"], ["fin"], ["pause", gap], ["reset"]], 262144, "lost")
    if kind == "reset-at-end":
        # Everything read, then a reset: a loss (no sender can tell it from
        # one that threw bytes away); on the device the job had ended.
        return "the whole job read, then a reset", [["read", "end"], ["reset"]], 0, \
            "either" if sender == "device" else "lost"
    # Both sides closed (the sender's FIN came first), then a reset.
    return (f"the whole job read, both sides closed, reset {gap} s later",
            [["read", "end"], ["wait", "fin"], ["fin"], ["pause", gap], ["reset"]], 0, "either")


def generate(seed, sender=None):
    """The conversation of a seed: sender, jobs, the print server's script
    and the verdict of each job."""
    rng = random.Random(seed)
    sender = sender or rng.choice(SENDERS)
    njobs = rng.choice([1, 1, 2, 3]) if sender == "device" else 1
    jobs = [job_size(rng) for _ in range(njobs)]
    if sender == "netsend":
        # Its data follows the start job's answer: a point in the middle
        # of the data needs two bytes.
        jobs[0] = max(2, jobs[0])
    if sender == "device":
        # Each job of a device found by its bytes among the others'.
        jobs = [max(64, n) for n in jobs]
    before = []
    if rng.random() < 0.15:
        before = [[rng.choice(["refuse", "refuse", "ignore"]), rng.choice([1, 2])]]
        if before[0][0] == "refuse" and rng.random() < 0.5:
            before[0][1] = rng.choice([30, 900])
    kind, (label, steps, rcvbuf, verdict) = fault(rng, sender, jobs[0])
    # A close in the middle finds the job's rest still with the sender: its
    # writer holds it back until the print server's close.
    hold = None
    if kind == "fin-mid":
        hold = steps[0][1] + (jobs[0] - steps[0][1] - 1) // 2
    return {"seed": seed, "sender": sender, "jobs": jobs, "kind": kind, "hold": hold, "label": label, "before": before,
            "conns": [steps], "rcvbuf": rcvbuf, "verdicts": [verdict] + ["printed"] * (njobs - 1)}


def job_data(seed, size, index=0):
    rng = random.Random(f"{seed}/{index}")
    return rng.randbytes(size)


# --- Running ----------------------------------------------------------------

def setup():
    """What every conversation of a sandbox shares: a sender's send buffer
    as large as a busy host's (4 MiB, in the sandbox's own network
    namespace), so that a job of a few hundred kB is handed over at once and
    a print server's pause at its end comes after the sender's last write;
    and a file system where every read of a file marks its access time (the
    print server's cue that a sender looked at its clock)."""
    with open("/proc/sys/net/ipv4/tcp_wmem", "w") as f:
        f.write("4096 4194304 4194304")
    os.makedirs(CLOCK_DIR, exist_ok=True)
    if not os.path.ismount(CLOCK_DIR):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "strictatime", "tmpfs", CLOCK_DIR], check=True)


def clocks(k):
    files = [f"{CLOCK_DIR}/shift{k}", f"{CLOCK_DIR}/shift{k}.mono"]
    for path in files:
        with open(path, "w") as f:
            f.write("0")
    env = {"LD_PRELOAD": CLOCKSHIFT, "CLOCKSHIFT_FILE": files[0], "CLOCKSHIFT_MONOTONIC_FILE": files[1],
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0", "LANG": "C"}
    return files, env


class Server:
    """The scripted print server of one conversation, on ports of its own."""

    def __init__(self, k, script, files):
        self.dir = f"/tmp/convo-{k}"
        self.port, self.ir = 10000 + 2 * k, 10001 + 2 * k
        os.makedirs(self.dir, exist_ok=True)
        for name in os.listdir(self.dir):
            os.unlink(os.path.join(self.dir, name))
        path = os.path.join(self.dir, "script.json")
        with open(path, "w") as f:
            json.dump(script, f)
        self.proc = subprocess.Popen(["python3", STANDIN, "--dir", self.dir, "--port", str(self.port),
                                      "--ir-port", str(self.ir), "--script", path, "--shift", ",".join(files)],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = self.proc.stdout.readline()
        if b"ready" not in line:
            raise RuntimeError(f"stand-in did not start: {line!r}")

    def events(self, kind=None):
        return [e for e in json_lines(os.path.join(self.dir, "events.jsonl")) if kind is None or e["ev"] == kind]

    def conn_bytes(self, n):
        path = os.path.join(self.dir, f"conn-{n}.bin")
        return open(path, "rb").read() if os.path.exists(path) else b""

    def conns(self):
        return len(self.events("conn"))

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def payload(raw, npa):
    """The job data a connection carried, as the print server read it (for
    a job sender, the data packets, and whether the end of job came)."""
    if len(raw) < 2:
        return b"", False
    at = struct.unpack(">H", raw[:2])[0] + 4
    if not npa:
        return raw[at:], False
    out, end = bytearray(), False
    while at + 3 <= len(raw):
        size = struct.unpack(">H", raw[at + 1:at + 3])[0]
        body = raw[at + 3:at + 3 + size]
        if len(body) < size:
            break
        if body[:2] == b"\x20\x00":
            out += body[2:]
        elif body[:4] == b"\x40\x05\x01\x00":
            end = True
        at += 3 + size
    return bytes(out), end


def pipe_sender(conv, k, srv, env, datas, limit):
    """netsend or netpty's filter with the job on standard input."""
    log = f"/tmp/convo-{k}.log"
    ports = ["-p", f"l{srv.port}", "-p", f"i{srv.ir}"]
    if conv["sender"] == "netsend":
        argv = [NS, "-x", "-u", "ann", "-S", "127.0.0.1", "-n", "office", "-l", log, *ports, "127.0.0.1"]
    else:
        argv = [NP, "-x", "-l", log, "-p", "1", *ports, "127.0.0.1"]
    p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         env=dict(os.environ, **env))
    err = []
    reader = threading.Thread(target=lambda: err.append(p.stderr.read()), daemon=True)
    reader.start()

    def feed():
        try:
            first, rest = split(conv, datas[0])
            p.stdin.write(first)
            if rest:
                p.stdin.flush()
                wait_closed(srv, limit)
                p.stdin.write(rest)
            p.stdin.close()
        except (BrokenPipeError, ValueError):
            pass   # the sender ended before it read the whole job: its status says why
    threading.Thread(target=feed, daemon=True).start()
    try:
        rc = p.wait(timeout=limit.left())
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        rc = "hung"
        limit.missed = limit.missed or f"{conv['sender']}'s end"
    reader.join(timeout=10)
    return {"rc": [rc], "log": read_text(log) or "", "err": (err or [b""])[0].decode("latin-1")}


def split(conv, data):
    """The job as its writer hands it over: all at once, or the part the
    writer holds back until the print server closed its side."""
    if conv.get("hold") is None:
        return data, b""
    return data[:conv["hold"]], data[conv["hold"]:]


class Bound:
    """The time left to a conversation, and the first wait that ran out
    of it."""

    def __init__(self, seconds):
        self.end = time.monotonic() + seconds
        self.missed = None

    def left(self):
        return max(0.0, self.end - time.monotonic())

    def wait(self, what, predicate):
        """Waits until predicate holds, within the time left; notes what it
        waited for when that ran out first."""
        while True:
            value = predicate()
            if value:
                return value
            if not self.left():
                self.missed = self.missed or what
                return value
            time.sleep(0.05)


def wait_closed(srv, limit):
    limit.wait("the print server's close of its side",
               lambda: any(e["ev"] == "step" and e["step"][0] == "fin" for e in srv.events()))


def write(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def device_sender(conv, k, srv, env, datas, limit):
    """A netpty device: each job by a writer of its own, the next once the
    daemon saw the one before end and the print server's script for the
    first connection ran out."""
    log, name = f"/tmp/convo-{k}.log", f"convo{k}"
    path = f"/dev/{name}"
    d = subprocess.Popen([NP, "-x", "-l", log, "-d", name, "-p", "1", "-p", f"l{srv.port}", "-p", f"i{srv.ir}",
                          "127.0.0.1"], env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    out = {"rc": [], "err": ""}
    # A writer blocked in its write when the time is up: the daemon's end
    # ends the write.
    killer = threading.Timer(limit.left(), d.kill)
    killer.start()
    if limit.wait("the device's link", lambda: os.path.islink(path) and os.path.exists(path)):
        for i, data in enumerate(datas):
            if i:
                # The next job once the first connection's script ran out:
                # it meets what the print server did, never races it.
                limit.wait("the first connection's script to run out",
                           lambda: any(e["ev"] in ("steps-done", "end") and e["conn"] == 1 for e in srv.events()))
            fd = -1
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
                first, rest = split(conv, data) if i == 0 else (data, b"")
                write(fd, first)
                if rest:
                    wait_closed(srv, limit)
                    write(fd, rest)
                out["rc"].append(0)
            except OSError as e:
                out["rc"].append(e.errno)
            finally:
                # A writer whose write failed (hung up) closes too, as a
                # spooler's does when it ends.
                if fd >= 0:
                    os.close(fd)
            limit.wait(f"the log's \"Job {i + 1} ended\"",
                       lambda: re.search(rf"Job {i + 1} ended", read_text(log) or ""))
        # Each job judged: read whole, or named.
        limit.wait("each job read whole or named",
                   lambda: all(judged_device(srv, log, datas, j) for j in range(len(datas))))
    killer.cancel()
    d.terminate()
    try:
        d.wait(timeout=30)
    except subprocess.TimeoutExpired:
        d.kill()
        d.wait()
    out["log"] = read_text(log) or ""
    return out


def judged_device(srv, log, datas, j):
    streams = [payload(srv.conn_bytes(n), False)[0] for n in range(1, srv.conns() + 1)]
    return any(datas[j] in s for s in streams) or re.search(NAMED.format(j + 1), read_text(log) or "")


def run(conv, k, deadline=None):
    """Runs one conversation on slot k (after setup()), within
    CONVERSATION_LIMIT and by the deadline (time.monotonic()) if one is
    given; what happened."""
    files, env = clocks(k)
    datas = [job_data(conv["seed"], n, i) for i, n in enumerate(conv["jobs"])]
    tail = EOJ if conv["sender"] == "netsend" else datas[0][-32:]
    script = {"rcvbuf": conv["rcvbuf"], "before": conv["before"], "conns": conv["conns"], "tail": tail.hex(),
              "size": len(datas[0])}
    srv = Server(k, script, files)
    seconds = CONVERSATION_LIMIT
    if deadline is not None:
        seconds = min(seconds, max(10.0, deadline - time.monotonic()))
    limit = Bound(seconds)
    try:
        drive = device_sender if conv["sender"] == "device" else pipe_sender
        out = drive(conv, k, srv, env, datas, limit)
        # The print server may still be in a pause: it reads on, and what
        # it reads then is printed too.
        open(os.path.join(srv.dir, "sender-ended"), "w").close()
        limit.end = max(limit.end, time.monotonic() + 30)
        limit.wait("the print server's connections to end", lambda: len(srv.events("end")) >= srv.conns())
        out["missed"] = limit.missed
        out["events"] = srv.events()
        out["streams"] = [payload(srv.conn_bytes(n), conv["sender"] == "netsend")
                          for n in range(1, srv.conns() + 1)]
        out["datas"] = datas
    finally:
        srv.stop()
    return out


# --- The oracle -------------------------------------------------------------

def judge(conv, out):
    """What the README's rules say of this conversation against what
    happened: a list of (what, ok, detail)."""
    ended = [("ended within its bound", not out.get("missed"),
              f"still waiting for {out.get('missed')} when its time was up")]
    if conv["sender"] == "device":
        return ended + judge_device(conv, out)
    verdict, log, rc = conv["verdicts"][0], out["log"], out["rc"][0]
    data, streams = out["datas"][0], out["streams"]
    told = LOST in log
    whole = [i for i, (s, end) in enumerate(streams) if s == data and (end or conv["sender"] != "netsend")]
    ends = out["events"]
    reset = any(e["ev"] == "end" and e["reset"] for e in ends)
    if verdict == "lost or tried again":
        return ended + [("status 0 or 1, told as it is", (rc, told) in ((0, False), (1, True)), (rc, tail(log))),
                        ("lost on one connection, or printed whole on a second",
                         (rc == 1 and len(streams) == 1) or (rc == 0 and whole == [1] and len(streams) == 2),
                         (rc, whole, len(streams)))]
    checks = ended + [("one connection", len(streams) == 1, len(streams))]
    if verdict == "printed":
        checks += [("status 0", rc == 0, (rc, tail(log, 800), out["err"][-400:])), ("no loss told", not told, tail(log)),
                   ("the print server read the whole job", whole == [0], [len(s) for s, _ in streams])]
    elif verdict == "lost":
        checks += [("status 1", rc == 1, rc), ("the loss told", told, tail(log)),
                   ("the print server did not take the whole job without a reset (else the loss is a false one)",
                    reset or not whole, (reset, whole))]
    else:
        checks += [("status 0 or 1, told as it is", (rc, told) in ((0, False), (1, True)), (rc, tail(log)))]
    m = UNACKED.search(log)
    if m and conv["sender"] == "filter" and streams:
        # What the print server read in the instant before its reset, before
        # its TCP acknowledged it, is counted too (the README says no sender
        # can tell it): on loopback one acknowledgement covers up to a 64 KiB
        # segment.
        missing = len(HEADER) + len(data) - len(out_bytes(out, 1))
        checks.append(("the count of bytes not acknowledged is no more than the print server did not read, "
                       "and one segment it read unacknowledged",
                       int(m.group(1)) <= missing + ACK_SPAN, (int(m.group(1)), missing)))
    return checks


def out_bytes(out, n):
    return HEADER + out["streams"][n - 1][0]


def judge_device(conv, out):
    log, streams = out["log"], [s for s, _ in out["streams"]]
    checks = []
    for j, (data, verdict) in enumerate(zip(out["datas"], conv["verdicts"])):
        named = bool(re.search(NAMED.format(j + 1), log))
        where = [i for i, s in enumerate(streams) if data in s]
        if verdict == "printed":
            checks += [(f"job {j + 1} not named", not named, tail(log)),
                       (f"job {j + 1} whole on one connection", len(where) == 1, where)]
        elif verdict == "lost":
            checks.append((f"job {j + 1} named", named, tail(log)))
        else:
            checks.append((f"job {j + 1} named or whole", named or where, tail(log)))
    fin = any(e["ev"] == "step" and e["conn"] == 1 and e["step"][0] in ("fin", "reset", "close")
              for e in out["events"])
    if fin and len(out["datas"]) > 1:
        later = [d for d in out["datas"][1:] if d and d[:64] in streams[0]]
        checks.append(("no job after the print server's close on its connection", not later, len(later)))
    return checks


def tail(log, n=1500):
    return log[-n:]


def describe(conv):
    return (f"seed {conv['seed']} {conv['sender']}: jobs {conv['jobs']}, {conv['label']}"
            f"{', before: ' + str(conv['before']) if conv['before'] else ''} -> {conv['verdicts']}")


def reproduce(conv):
    return (f"tests/sandbox/run -b build -- python3 tests/e2e/printpath/convo.py {conv['seed']} "
            f"{conv['sender']}")


def main():
    seed = int(sys.argv[1])
    conv = generate(seed, sys.argv[2] if len(sys.argv) > 2 else None)
    setup()
    print(describe(conv))
    print("script:", json.dumps(conv["conns"]))
    t = time.monotonic()
    out = run(conv, 1)
    print(f"ran {time.monotonic() - t:.1f} s; status {out['rc']}")
    for e in out["events"]:
        print("  ", json.dumps(e))
    bad = 0
    for what, ok, detail in judge(conv, out):
        print("ok  " if ok else "FAIL", what, "" if ok else detail)
        bad += not ok
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
