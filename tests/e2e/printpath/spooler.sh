#!/bin/bash
# Starts LPRng's lpd inside the sandbox with a private lpd.conf and the
# printcap read from standard input; makes the spool directory (sd=) of every
# queue and waits until lpd takes connections. Reusable by any end-to-end
# test that needs a running spooler.
#
#   spooler.sh start < printcap     start lpd (log in /tmp/lpd.log)
#   spooler.sh wait QUEUE [SECONDS] wait until the queue holds no job
#   spooler.sh stop                 stop lpd
set -euo pipefail

case "${1:-}" in
start)
  [ -n "${CORVANE_SANDBOX:-}" ] || { echo "spooler.sh: only inside the sandbox" >&2; exit 2; }
  mkdir -p /etc/lprng /var/run/lprng /var/spool/lpd
  chown daemon:daemon /var/run/lprng
  cat > /etc/lprng/lpd.conf <<'CONF'
lpd_listen_port=515
lpd_port=515
CONF
  cat > /etc/printcap
  sed -n 's/.*:sd=\([^:]*\).*/\1/p' /etc/printcap | while read -r sd; do
    mkdir -p "$sd"
    chown daemon:daemon "$sd"
    chmod 700 "$sd"
  done
  checkpc -f >/dev/null 2>&1 || true
  lpd -F >/tmp/lpd.log 2>&1 &
  echo $! >/var/run/lprng/test.pid
  for _ in $(seq 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/515) 2>/dev/null; then exit 0; fi
    sleep 0.1
  done
  echo "spooler.sh: lpd did not start" >&2
  cat /tmp/lpd.log >&2
  exit 1
  ;;
wait)
  queue=$2 limit=${3:-30}
  for _ in $(seq $((limit * 5))); do
    if lpq -s -P"$queue" 2>/dev/null | grep -q ' 0 jobs'; then exit 0; fi
    sleep 0.2
  done
  echo "spooler.sh: queue $queue not empty after ${limit}s" >&2
  lpq -P"$queue" >&2 || true
  exit 1
  ;;
stop)
  kill "$(cat /var/run/lprng/test.pid)" 2>/dev/null || true
  ;;
*)
  echo "usage: $0 start|wait QUEUE [SECONDS]|stop" >&2
  exit 2
  ;;
esac
