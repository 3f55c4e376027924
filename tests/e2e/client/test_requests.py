#!/usr/bin/env python3
"""Client library end to end: every request of the API against the server
stand-in, decoded replies, unsolicited updates of kept sessions, and the
protocol trace with its masks."""
import os

from clientlib import ENTRY, Checker, Standin, driver, lines_with

c = Checker()
LP2 = "1:10.1.0.6:2"
PS = "3:10.1.0.5"

with Standin("--add-reply", "empty") as standin:
    r = driver("list", "+", "entry", ENTRY, "+", "entry", LP2, "+", "entry", "1:10.1.0.99:1",
               "+", "tagdefs", "+", "gettags", ENTRY, 4, 1, "+", "gettags", ENTRY, 4, 2, 3,
               "+", "gettags", PS, 5, 0,
               "+", "settags", ENTRY, 4, 1, "-", "copies=7", "printer_name=Lobby", "power_saver=On",
               "+", "gettags", ENTRY, 4, 1,
               "+", "settags", PS, 5, 0, "-", "gateway=10.1.0.254", "offset=-3", "speed=-70000",
               "level=9", "modes=2", "serial=100000", "bits=2147483648", "info=", "ratio=1",
               "+", "gettags", PS, 5, 0)
    c.result("requests status", r, rc=0)
    out = r.out
    expected_lines = [
        'register: ok version="Corvane Server 4.8.1 (stand-in)\\nstand-in build 1"',
        "list: count=3",
        "  printer 1:10.1.0.5:1",
        "  printer 1:10.1.0.6:2",
        "  printer 2:10.1.0.8:9100",
        '[entry#1] entry address=1:10.1.0.5:1 name="lp1" desc="Hall printer" community="public" '
        'write="s3cret-write" model=12 adapter=4 features=0x03ff general=yes',
        '  general color=1 duplex=1 memory=8388608 name="Halvern printer model 12" npa="2.1" serial="SN-4711" extra=5,6',
        '  input number=2 name="Tray 2" capacity=500',
        '  output number=1 name="Top bin" capacity=150',
        '  option "Envelope feeder"',
        '  supply number=1 text="Black toner"',
        '  head id=7 location=1 desc="Black head"',
        '[entry#2] entry address=1:10.1.0.6:2 name="lp2" desc="Office" community="public" '
        'write="private" model=999 adapter=8 features=0x00c1 general=no',
        '[entry#3] error code=4 text="Printer not found"',
        "tagdefs: ok count=20",
        "[gettags#4] tagvars count=5",
        '  tag printer_name="Hall printer"',
        "  tag power_saver=2",
        "[gettags#5] tagvars count=3",
        "  tag element=3",
        "  tag tray_size=4",
        "  tag end=-",
        "[gettags#6] tagvars count=3",
        "  tag gateway=10.1.0.1",
        "[settags#7] success code=6",
        "[gettags#8] tagvars count=5",
        '  tag printer_name="Lobby"',
        "  tag copies=7",
        "[settags#9] success code=9",
        "[gettags#10] tagvars count=10",
        "  tag gateway=10.1.0.254",
        "  tag offset=-3",
        "  tag speed=-70000",
        "  tag level=9",
        "  tag modes=2",
        "  tag serial=100000",
        "  tag bits=2147483648",
        "  tag info=-",
        "unregister: state=0",
    ]
    for want in expected_lines:
        c.check("line " + want[:50], want + "\n" in out, out)
    # Float values have no byte form and are left out of the request.
    c.check("float not sent", "tag ratio" not in out, out)

    # Printer list changes, panels, resets, job registration, raw requests.
    r = driver("add", "1:10.1.0.9:1", "new", "pub", "wr", "+", "add", ENTRY, "x", "", "",
               "+", "add", "1:10.9.9.9:1", "y", "", "", "+", "change", "1:10.1.0.9:1", "renamed", "", "",
               "+", "entry", "1:10.1.0.9:1", "+", "remove", "1:10.1.0.9:1",
               "+", "remove", "1:10.1.0.9:1", "+", "regprinter", ENTRY, "+", "unregprinter", ENTRY,
               "+", "refresh", ENTRY, "+", "panel", ENTRY, "+", "panel", LP2,
               "+", "lock", ENTRY, "+", "panel", ENTRY, "+", "unlock", ENTRY, "+", "press", ENTRY, 65537,
               "+", "resetp", ENTRY, "+", "reseta", PS, "+", "job", ENTRY, 42, "ann", "report", "lp1",
               "+", "raw", 8, 1, "+", "raw", 9, 9, "+", "pa", "+", "preq1", "0102030405060708090a0b0c",
               "+", "preq2", "0102030405060708090a0b0c", "414243",
               "+", "adapterget", PS, "UAA", "adapter_type", "job_timeout", "contact_name",
               "password", "address ", "bootp", "par1_max_timeout", "port0_npap",
               "+", "adapterset", PS, "job_timeout=30", "contact_name=Ops", "netmask=255.255.0.0",
               "password=0102030405060708",
               "+", "adapterget", PS, "job_timeout", "contact_name", "netmask",
               "+", "adapterget", "3:10.9.9.9", "UAA",
               "+", "list")
    c.result("changes status", r, rc=0)
    out = r.out
    for want in [
        "[add#1] other",
        '[add#2] error code=7 text="Printer already listed"',
        '[add#3] error code=14 text="Print server not responding"',
        "[change#4] other",
        '[entry#5] entry address=1:10.1.0.9:1 name="renamed" desc="" community="" write="" model=0 '
        "adapter=0 features=0x0000 general=no",
        "[remove#6] success code=1",
        '[remove#7] error code=4 text="Printer not found"',
        "[regprinter#8] other",
        "[unregprinter#9] other",
        "[refresh#10] success code=13",
        '[panel#11] panel format=100 rows=2 cols=16 lock=3 screen="READY           Tray 1 Letter   " '
        "attributes=03010200",
        '[panel#12] panel format=0 rows=2 cols=16 lock=0 screen="OFFLINE         Load paper      " '
        "attributes=0102",
        "[lock#13] success code=2",
        "[panel#14] panel format=100 rows=2 cols=16 lock=4",
        "[unlock#15] success code=3",
        "[press#16] success code=4",
        "[resetp#17] success code=8",
        "[reseta#18] success code=10",
        "[job#19] success code=14",
        "[raw#20] success code=15",
        '[raw#21] error code=1 text="Unknown request"',
        "pa: 1",
        "[preq1#22] other",
        "[preq2#23] success code=7",
        "adapterget: 1",
        '  var UAA="0004AC010203"',
        '  var adapter_type="Ethernet"',
        '  var job_timeout="90"',
        '  var contact_name="Admin"',
        '  var password="7061737377307264"',
        '  var address ="10.1.0.5"',
        '  var bootp="enable"',
        '  var par1_max_timeout="300"',
        '  var port0_npap="NPA supported, NPA active, NPA auto"',
        "adapterset: 1",
        '  var job_timeout="30"',
        '  var contact_name="Ops"',
        '  var netmask="255.255.0.0"',
        "adapterget: 0",
        "list: count=3",
    ]:
        c.check("line " + want[:50], any(x.startswith(want) for x in out.splitlines()), out)
    jobs = [d for d in standin.datagrams() if "job" in d]
    c.equal("job registration", jobs[-1:],
            [{"job": 42, "address": ENTRY, "user": "ann", "name": "report", "printer": "lp1"}])

    # Kept sessions: panel and status registrations with unsolicited updates,
    # ended by the unregistrations.
    r = driver("regpanel", ENTRY, 3, "+", "unregpanel", ENTRY, "+", "regstatus", ENTRY, 5,
               "+", "regstatus", LP2, 2, "+", "unregstatus", ENTRY, "+", "unregstatus", LP2,
               "+", "pump", 1.5, "+", "tables")
    c.result("sessions status", r, rc=0)
    out = r.out
    c.equal("panel updates", [x.split(" screen")[0] for x in lines_with(out, "[regpanel#1]")],
            ["[regpanel#1] panel format=100 rows=2 cols=16 lock=3"] * 2 +
            ["[regpanel#1] panel format=100 rows=2 cols=16 lock=4", "[regpanel#1] success code=5"])
    c.check("unregpanel own reply", "[unregpanel#2] success code=5\n" in out, out)
    status = lines_with(out, "[regstatus#3]")
    c.equal("status updates", status, [
        "[regstatus#3] status kind=6 event=0x0000 code=513",
        "[regstatus#3] status kind=2 event=0x0000",
        "[regstatus#3] status kind=4 event=0x0000",
        "[regstatus#3] status kind=0 event=0x1000",
        "[regstatus#3] oldstatus first=7 second=9",
        "[regstatus#3] success code=12",
    ])
    c.check("blocks newest first",
            "[regstatus#3] status kind=2 event=0x0000\n"
            '  block area=224 location=0 id=2 alert=0 vkind=4 value=0 text="Cyan 40%"\n'
            "  block area=7 location=8 id=255 alert=1 vkind=2 value=23 text=(null)\n"
            "  block area=6 location=3 id=9 alert=255 vkind=0 value=0 text=(null)\n" in out, out)
    c.check("alerts in order",
            "  alert severity=3 training=4 group=8 index=1 location=2 code=808 translation=0 "
            'desc="Tray 1 empty"\n  alert severity=4 training=4 group=6 index=1 location=0 '
            "code=3 translation=0 desc=(null)\n" in out, out)
    c.equal("second printer", lines_with(out, "[regstatus#4]"), [
        "[regstatus#4] status kind=5 event=0x0000 code=43",
        "[regstatus#4] status kind=1 event=0x0800 code=0",
        "[regstatus#4] success code=12",
    ])
    c.check("no updates after unregistration", "tables: session=0 sentq=0 active=0\n" in out, out)

    # The trace: the layouts of the packets, entries, panels, tags and
    # status, with communities and the adapter password masked.
    trace = "/tmp/qvtrace.txt"
    r = driver("-d", "-1", "-t", trace, "entry", ENTRY, "+", "tagdefs", "+", "gettags", ENTRY, 4, 1,
               "+", "settags", ENTRY, 4, 1, "-", "read_community=public",
               "+", "panel", ENTRY, "+", "regstatus", ENTRY, 2, "+", "unregstatus", ENTRY,
               "+", "add", "1:10.1.0.10:1", "n", "public", "s3cret-write",
               "+", "adapterget", PS, "password", "+", "adapterset", PS, "password=7061737377307264")
    c.result("trace status", r, rc=0)
    with open(trace, encoding="latin-1") as f:
        text = f.read()
    for want in [
        "------------------------------------------------\n| QV_SEND --> 127.0.0.1\n| ",
        "| QV Header:\tlen(0c) cli_ident(01) srv_ident(00) seq(00)\n|\t\tcommand(06) subcommand(01)\n|\n| \n|\tServer info, Register client\n\n| QV_DATA:\n| 00 ",
        "----------------------------------------------------\n| qv_recv_packet: from 127.0.0.1 (9199)\n",
        "| QV data:\n",
        "| Got the last ACK\n",
        "| GOT FIN\n| qv_recv_packet:SEND DONE:  127.0.0.1 (9199)\n",
        "| This is a data packet so ack it and process data.\n| qv_recv_packet:SEND ACK:  127.0.0.1 (9199)\n",
        "| Found session for data\n",
        "| adding data to active session\n| Got all the data.  Send a FIN. \n| qv_recv_packet:SEND FIN:  127.0.0.1 (9199)\n",
        "| Got a DONE\n",
        "| Complete command found.  Combine the data now.\n",
        "| Looking for client session ",
        "+------------------------------------------------\n|PRINTER ENTRY: (data)\n|\n| 01 0a 01 00 05 31",
        "|PRINTER ENTRY:\n|\n| name: lp1\n| desc: Hall printer\n| community: ********\n"
        "| community_write: ********\n| Printer : Halvern printer model 12\n| Adapter : Halvern JQe/Tolm\n"
        "| Features: 03FF\n| Features:  READ_OPPANEL PRESS_BUTTONS RESET_PRINTER RESET_ADAPTER "
        "PRINTER_OEM_VARS REG_OPPANEL LOCK_PANEL GET_STATUS REG_STATUS EXTENDED_PRINTER_INFO\n"
        "+--- General Information ---\n| Color         : 1\n",
        "| Inputs :\n|     1: Tray 1 (capacity=250)\n",
        "| Print Heads :\n|   ID    Location (Desc)   Type\n|   7:     1       Black head     STANDARD_BLACK\n",
        "String.\nPositive Integer.\nenum_word.\n",
        "| process_response:\n| command=PRINTER      sub-command=TAG_VARS\n",
        "----------------- Start of get_tag_vars() ---------------------\nGetting tag type: String.\n",
        " This is the response received by the client :\n",
        "| CURRENT PANEL: (QVAPI: process_response)\n",
        "| Panel Info \n|   format=100  rows=2   cols=16\n| screen data\n",
        "| Number of LED's : 3\n| Panel is currently unlocked\n| LED information:            Number of LED's : 3\n|     LED #        State:\n|     0             On\n|     1             Blinking\n|     2             Off\n",
        "| process_response: CURRENT STATUS received:\n| Raw SNMP status packet : \n|\n| 06 00 00 02 01",
        "| SNMP Status:\n|        Operator Intervention Required\n|        Offline\n\n|\n+-----------------------------------------------\n",
        "| Raw NPA extended status packet : \n",
        "| NPA Extended Status: \n|         \n|        UNKNOWN (area:224, location:0, Id:2, Alert Code:0)\n|        Toner Low \n|        54 Serial Error\n",
    ]:
        c.check("trace " + want[:40].replace("\n", "|"), want in text, want)
    for secret in ["public", "s3cret", "70 75 62 6c 69 63", "73 33 63 72 65 74",
                   "70 61 73 73", "passw0rd"]:
        c.check("masked " + secret, secret not in text)
    c.check("masked bytes shown", "** ** **" in text)

# A long printer list loads through the request window: every entry comes,
# and the stand-in never holds more requests unfinished than the window
# (a request counts from its arrival until the client's FIN for its reply).
with Standin("--generate-printers", "400") as s:
    r = driver("load", "+", "load", 5, "+", "tables", timeout=120)
    c.result("load status", r, rc=0)
    loads = lines_with(r.out, "load: ")
    c.equal("load: every entry, no error", [x.split(" window=")[0] for x in loads],
            ["load: count=403 answered=403 errors=0"] * 2)
    windows = [int(x.split(" window=")[1]) for x in loads]
    c.check("load window a few dozen at most", 1 <= windows[0] <= 32 and windows[1] == 5, loads)
    c.check("load: tables empty", "tables: session=0 sentq=0 active=0" in r.out, r.out[-300:])
    runs, waiting, most, run = [], set(), 0, 0
    for d in s.datagrams():
        flags = d.get("flags", 0)
        if d.get("command") == 1 and d.get("sub") == 1 and not flags & 0x43:
            runs.append(most)
            waiting, most = set(), 0
        elif d.get("command") == 1 and d.get("sub") == 2 and not flags & 0x43:
            waiting.add(d["cli"])
        elif d.get("command") == 1 and d.get("sub") == 8 and flags == 0x02:
            waiting.discard(d["cli"])
        most = max(most, len(waiting))
    runs.append(most)
    c.equal("load: most requests unfinished at the stand-in", runs[1:], windows)

c.report()
