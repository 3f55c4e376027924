#!/usr/bin/env python3
"""Notices by mail from netsend and netpty (filter and device mode): each
recipient gets one mail per notice, however many routes name them (a
terminal write that falls back to mail, the mail route to the same
address, the user also the administrator), and a mailer that does not get
on holds neither the reading of the print server nor the job's end. The
recording mailer waits at a gate the test holds until the print server's
conditions were all acknowledged and the job is over; then the mails come,
as many as the program's trace says it sent."""
import os
import signal
import subprocess

from pplib import BIN, MailGate, ManagementServer, PrintServer, install_recording_mailer, printer_entry, sent_mails, device_ready
from e2e import Checker, wait_until

SENT = "/tmp/sent"
GATE = "/tmp/mailgate"
# IR codes sent while the job runs, and the condition each notice names.
CONDITIONS = {16: "Paper Jam", 45: "Cover Open", 47: "Off line", 43: "Load Paper", 18: "Output Full",
              17: "Change Paper"}
PREFIX = "Printer condition:             "
ENV = dict(os.environ, LANG="C")
c = Checker()

install_recording_mailer(SENT, gate=GATE)
gate = MailGate(GATE)
# netsend's jobs are tracked: no notice but the printer's conditions.
qv = ManagementServer([printer_entry("1:127.0.0.1:1")])

cases = [
    # name, mode (send: netsend, filter, device), command line, mails of
    # each notice to each address
    ("netsend, user and administrator by both routes", "send",
     [f"{BIN}/netsend", "-u", "ann", "-a", "bob", "-w", "iua", "-m", "iua", "-S", "127.0.0.1"],
     {"ann": 1, "bob": 1}),
    ("netsend, the user also the administrator", "send",
     [f"{BIN}/netsend", "-u", "ann", "-a", "ann", "-w", "iua", "-m", "iua", "-S", "127.0.0.1"],
     {"ann": 1}),
    ("netsend, a mail host", "send",
     [f"{BIN}/netsend", "-u", "ann", "-c", "mail.example", "-w", "iu", "-m", "iu", "-S", "127.0.0.1"],
     {"ann@mail.example": 1}),
    ("netpty filter, user by both routes", "filter",
     [f"{BIN}/netpty", "-p", "1", "-u", "ann", "-w", "iu", "-m", "iu"], {"ann": 1}),
    ("netpty device, user and administrator by both routes", "device",
     [f"{BIN}/netpty", "-d", "lpmail", "-p", "1", "-u", "ann", "-a", "bob", "-w", "iua", "-m", "iua"],
     {"ann": 1, "bob": 1}),
]

for i, (name, mode, argv, want) in enumerate(cases):
    log = f"/tmp/mail-{i}.log"
    for rec in os.listdir(SENT):
        os.unlink(os.path.join(SENT, rec))
    gate.hold()
    ps = PrintServer()
    # -x: the trace ("Mail to ...") goes to the log with the notices.
    full = argv[:1] + ["-x", "-l", log] + argv[1:] + ["127.0.0.1"]
    p = subprocess.Popen(full, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, env=ENV)
    writer = None
    if mode == "device":
        started = wait_until(lambda: device_ready("/dev/lpmail"))
        writer = os.open("/dev/lpmail", os.O_WRONLY | os.O_NOCTTY) if started else None
        if writer is not None:
            os.write(writer, b"a job on the device\n")
    else:
        p.stdin.write(b"a job while the printer has trouble\n")
        p.stdin.flush()
    ps.control(cmd="ir-channels", count=1)
    started = ps.wait_for(lambda: ps.events("ir-conn") and (ps.conn_bytes(1) or mode == "device"))
    for code in CONDITIONS:
        ps.control(cmd="ir", code=code)
    # Every condition is acknowledged while no mailer has got past the gate.
    acked = ps.wait_for(lambda: len(ps.events("ir-ack")) >= len(CONDITIONS))
    if not c.check(f"{name}: every condition acknowledged while the mail waits", started and acked,
                   ps.events("ir-ack")):
        p.kill()
        p.wait()
        gate.release()
        ps.stop()
        continue
    c.equal(f"{name}: no mail past the gate yet", sent_mails(SENT), [])
    # The end of the job does not wait for the mail either.
    if mode == "device":
        # The daemon ends once the notice of the last condition is out.
        if writer is not None:
            os.close(writer)
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=60)
    else:
        p.stdin.close()
        try:
            rc = p.wait(timeout=120)
        except subprocess.TimeoutExpired:
            rc = "still running"
            p.kill()
            p.wait()
        c.equal(f"{name}: the job ends while the mail waits", rc, 0)
    gate.release()
    text = open(log, encoding="latin-1").read()
    traced = text.count("Mail to ")
    wait_until(lambda: len(sent_mails(SENT)) >= traced)
    mails = sent_mails(SENT)
    got = {}
    for _, to, body in mails:
        for condition in CONDITIONS.values():
            if PREFIX + condition in body:
                got.setdefault(to, {}).setdefault(condition, 0)
                got[to][condition] += 1
    wanted = {to: {condition: n for condition in CONDITIONS.values()} for to, n in want.items()}
    c.equal(f"{name}: mails of each notice to each recipient", got, wanted)
    c.equal(f"{name}: mails the trace tells of", len(mails), traced)

    ps.stop()
qv.stop()
c.report()
