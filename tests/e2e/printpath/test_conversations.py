#!/usr/bin/env python3
"""A fixed sample of the generated conversations (convo.py) for each
sender: netsend, netpty's filter and netpty's device against a scripted
print server that reads, pauses (for less than a second up to a quarter of
an hour, on the sender's clocks), reads slowly through a small window,
answers in the middle of a job and at its end, closes its side, resets,
closes with bytes unread, and refuses or ignores connections for a while
(a second up to a quarter of an hour) before the job. Each conversation is
judged by the oracle written from the README's rules; a failure prints its
seed and the command that runs it again on its own. The conversations run
a few at a time, each with its own ports and clocks, and each within a
bound (convo.CONVERSATION_LIMIT, and all of them well within the test's
time limit): one that outruns it fails, naming what it still waited for."""
import concurrent.futures
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convo  # noqa: E402
from e2e import Checker  # noqa: E402

# One seed of each kind of conversation (the first seed that makes it), and
# of each way to be away before the job, for each sender: the device's
# rows include jobs written one after another behind the fault. Then seeds
# the bench found a fault with: a pause of 30 s in the middle of a 190 kB
# job (1072), the count of a loss notice after a reset at the job's end
# (1076), a second job written after the print server answered and closed
# (1269).
SAMPLE = {
    "netsend": [1, 3, 4, 5, 12, 13, 14, 19, 20, 25, 28, 30, 34, 40, 48, 149, 158, 1072],
    "filter": [1, 3, 4, 5, 12, 13, 14, 19, 20, 25, 28, 30, 34, 40, 48, 149, 158, 1076],
    "device": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 20, 22, 30, 31, 34, 54, 104, 127, 1269],
}
WORKERS = 6
# Every conversation has ended by then (seconds from the start), so that
# the test judges and prints them all within ctest's limit (600 s).
ALL_BY = 420
c = Checker()

convo.setup()
convs = [convo.generate(seed, sender) for sender, seeds in SAMPLE.items() for seed in seeds]
# All run before any is judged: a case that failed shortens the waits of
# whatever runs during it.
deadline = time.monotonic() + ALL_BY
with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
    futures = [pool.submit(convo.run, conv, k + 1, deadline) for k, conv in enumerate(convs)]
    concurrent.futures.wait(futures)
for conv, future in zip(convs, futures):
    name = convo.describe(conv)
    with c.case(name):
        out = future.result()
        failed = False
        for what, ok, detail in convo.judge(conv, out):
            failed |= not c.check(f"{name}: {what}", ok, detail)
        if failed:
            print(f"  again: {convo.reproduce(conv)}", flush=True)
c.report()
