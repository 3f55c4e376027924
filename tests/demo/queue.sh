#!/bin/bash
# A short tour of the suite, run inside the test sandbox (tests/sandbox/run):
# a real LPRng spooler, a parallel print device and a print queue on it made
# with the command forms, the printcap entry they wrote, a job printed through
# the queue, a catalog message, and the printers of the Corvane server
# stand-in listed with lsvntprt. A step that fails ends the tour with its
# status.
set -eu
bin=/usr/corvane/bin
spooler=$(dirname "$0")/../lib/spooler.sh
say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

say "Starting LPRng inside the sandbox"
"$spooler" start lprng

say "mkvntdev -c -d lp1 -par -p /dev/lp0"
"$bin/mkvntdev" -c -d lp1 -par -p /dev/lp0
say "mkvntque -c -q office -d lp1 -p hlaser.b -s pcl -o pcl_copies=2"
"$bin/mkvntque" -c -q office -d lp1 -p hlaser.b -s pcl -o pcl_copies=2

say "The virtual device and queue files"
cat /var/spool/corvane/vir_devices/lp1
cat /var/spool/corvane/vir_queues/office/.office

say "/etc/printcap"
cat /etc/printcap

say "lpc status office"
/usr/sbin/lpc status office

say "A job through the queue (the filter script here keeps it)"
echo "Hello from the Corvane suite" | lpr -Poffice
"$spooler" wait office
cat "$("$spooler" jobs)"/* 2>/dev/null | head -5

say "msgquote -e -n -m GENProgUnknown lpfoo"
"$bin/msgquote" -e -n -m GENProgUnknown lpfoo

say "The Corvane server stand-in and its printers"
standin=$(dirname "$0")/../standins/corvaned.py
coproc STANDIN { exec python3 "$standin"; }
read -r ready <&"${STANDIN[0]}"
echo "$ready"
say "lsvntprt (the long list: each printer with its status)"
"$bin/lsvntprt" -S 127.0.0.1
say "lsvntprt -a -v -h 10.1.0.5 (one print server with its settings)"
"$bin/lsvntprt" -S 127.0.0.1 -a -v -h 10.1.0.5
say "Stopping the server stand-in (its last line names the signal that stopped it)"
kill "$STANDIN_PID"
wait "$STANDIN_PID" 2>/dev/null || true
say "Done: every step above succeeded"
