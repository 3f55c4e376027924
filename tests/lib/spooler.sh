#!/bin/bash
# The one spooler helper of the end-to-end tests: starts a real print spooler
# inside the sandbox (never on a host).
#
#   spooler.sh start lprng   LPRng's lpd with a private lpd.conf
#   spooler.sh start bsd     BSD lpd, unpacked from the cached lpr package
#                            over the sandbox's /usr (the two packages
#                            conflict, so only LPRng is installed)
#   spooler.sh start lprng|bsd --printcap < printcap
#                            the same spooler with /etc/printcap read from
#                            standard input; the installed filter script
#                            stays as it is
#   spooler.sh wait QUEUE [SECONDS]
#                            waits until the queue holds no job (30 s)
#   spooler.sh jobs          prints the directory the test filter writes to
#
# Without --printcap, /etc/printcap starts with one host entry of its own,
# the print filter's script is a stand-in that appends each job to
# $SPOOLER_JOBS/<queue>. Either way the spool directories belong to the
# account the spooler runs as (LPRng: daemon; BSD lpd: lp, chosen through
# the marker /usr/corvane/etc/redhat7).
set -euo pipefail

SPOOLER_JOBS=/var/spool/test-jobs
LPR_CACHE=${CORVANE_LPR_DEB_DIR:-/var/cache/corvane-tests}

need_sandbox() {
  if [ "${CORVANE_SANDBOX:-}" != 1 ]; then
    echo "spooler.sh: runs only inside the test sandbox" >&2
    exit 2
  fi
}

common_setup() {
  mkdir -p /usr/adm "$SPOOLER_JOBS"
  chmod 0777 "$SPOOLER_JOBS"
  # The filter script the print filter runs: keep each job for the test.
  cat >/usr/corvane/bin/halvern_filter.sh <<'EOF'
#!/bin/sh
# Test stand-in of the site's filter script: keeps the job. The spooler runs
# filters in the queue's spool directory, which is named after the queue.
queue=$(basename "$PWD")
cat >> /var/spool/test-jobs/"$queue"
cat >/dev/null
exit 0
EOF
  chown root:root /usr/corvane/bin/halvern_filter.sh
  chmod 0755 /usr/corvane/bin/halvern_filter.sh
  if [ ! -e /etc/printcap ] || [ ! -s /etc/printcap ]; then
    printf '# printcap of the test host\nhostlp|local printer:\\\n\t:lp=/dev/null:\\\n\t:sd=/var/spool/lpd/hostlp:\\\n\t:sh:\n' >/etc/printcap
  fi
  mkdir -p /var/spool/lpd/hostlp
}

# /etc/printcap from standard input, with a spool directory (sd=) for each
# of its queues, owned by the spooler's account ($1) and kept private.
printcap_setup() {
  local owner=$1 sd
  cat >/etc/printcap
  sed -n 's/.*:sd=\([^:]*\).*/\1/p' /etc/printcap | while read -r sd; do
    mkdir -p "$sd"
    chown "$owner" "$sd"
    chmod 700 "$sd"
  done
}

# The first queue named in /etc/printcap.
first_queue() {
  sed -n '/^[^#[:space:]]/{s/[|:].*//p;q}' /etc/printcap
}

start_lprng() {
  mkdir -p /run/lprng
  chown lp:lp /run/lprng
  if [ "$PRINTCAP_IN" = 1 ]; then
    printcap_setup daemon:daemon
  else
    chown daemon:lp /var/spool/lpd/hostlp
  fi
  mkdir -p /etc/lprng
  cat >/etc/lprng/lpd.conf <<'EOF'
# Private configuration of the test spooler.
printcap_path=/etc/printcap
lpd_printcap_path=/etc/printcap
lpd_listen_port=515
lockfile=/run/lprng/lpd
EOF
  if [ "$PRINTCAP_IN" = 1 ]; then
    checkpc -f >/dev/null 2>&1 || true
  fi
  /usr/sbin/lpd
  wait_for_lpd
}

start_bsd() {
  local deb
  deb=$(ls "$LPR_CACHE"/lpr_*.deb 2>/dev/null | head -n1 || true)
  if [ -z "$deb" ]; then
    echo "spooler.sh: no cached lpr package in $LPR_CACHE (.ci/deps fetches it)" >&2
    exit 2
  fi
  dpkg-deb -x "$deb" /
  touch /usr/corvane/etc/redhat7
  if [ "$PRINTCAP_IN" = 1 ]; then
    printcap_setup lp:lp
  else
    chown lp:lp /var/spool/lpd/hostlp
  fi
  /usr/sbin/lpd
  wait_for_lpd
}

wait_for_lpd() {
  local queue=hostlp
  if [ "$PRINTCAP_IN" = 1 ]; then
    queue=$(first_queue)
  fi
  for _ in $(seq 600); do  # a minute at most on a loaded machine
    if /usr/sbin/lpc status "$queue" 2>&1 | grep -q "$queue" &&
       ! /usr/sbin/lpc status "$queue" 2>&1 | grep -q 'cannot open connection'; then
      return 0
    fi
    sleep 0.1
  done
  echo "spooler.sh: lpd did not come up" >&2
  exit 1
}

# Waits until the queue ($1) holds no job, for at most $2 seconds.
wait_queue() {
  local queue=$1 limit=$2
  for _ in $(seq $((limit * 5))); do
    # LPRng's short form counts the jobs; BSD lpq says "no entries".
    if lpq -s -P"$queue" 2>/dev/null | grep -q ' 0 jobs' ||
       lpq -P"$queue" 2>/dev/null | grep -q '^no entries'; then
      return 0
    fi
    sleep 0.2
  done
  echo "spooler.sh: queue $queue not empty after ${limit}s" >&2
  lpq -P"$queue" >&2 || true
  exit 1
}

USAGE="usage: $0 start lprng|bsd [--printcap] | wait QUEUE [SECONDS] | jobs"
PRINTCAP_IN=0

case "${1:-}" in
  start)
    need_sandbox
    case "${3:-}" in
      "") common_setup ;;
      --printcap) PRINTCAP_IN=1 ;;
      *) echo "$USAGE" >&2; exit 2 ;;
    esac
    case "${2:-}" in
      lprng) start_lprng ;;
      bsd) start_bsd ;;
      *) echo "$USAGE" >&2; exit 2 ;;
    esac
    ;;
  wait)
    [ -n "${2:-}" ] || { echo "$USAGE" >&2; exit 2; }
    wait_queue "$2" "${3:-30}"
    ;;
  jobs)
    echo "$SPOOLER_JOBS"
    ;;
  *)
    echo "$USAGE" >&2
    exit 2
    ;;
esac
