#!/bin/bash
# The one spooler helper of the end-to-end tests: starts a real print spooler
# inside the sandbox (never on a host).
#
#   spooler.sh start lprng   LPRng's lpd with a private lpd.conf
#   spooler.sh start bsd     BSD lpd, unpacked from the cached lpr package
#                            over the sandbox's /usr (the two packages
#                            conflict, so only LPRng is installed)
#   spooler.sh jobs          prints the directory the test filter writes to
#
# Either way /etc/printcap starts with one host entry of its own, the
# print filter's script is a stand-in that appends each job to
# $SPOOLER_JOBS/<queue>, and the spool directories belong to the account the
# spooler runs as (LPRng: daemon; BSD lpd: lp, chosen through the marker
# /usr/corvane/etc/redhat7).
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

start_lprng() {
  mkdir -p /run/lprng
  chown lp:lp /run/lprng
  chown daemon:lp /var/spool/lpd/hostlp
  mkdir -p /etc/lprng
  cat >/etc/lprng/lpd.conf <<'EOF'
# Private configuration of the test spooler.
printcap_path=/etc/printcap
lpd_printcap_path=/etc/printcap
lpd_listen_port=515
lockfile=/run/lprng/lpd
EOF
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
  chown lp:lp /var/spool/lpd/hostlp
  /usr/sbin/lpd
  wait_for_lpd
}

wait_for_lpd() {
  for _ in $(seq 50); do
    if /usr/sbin/lpc status hostlp 2>&1 | grep -q hostlp &&
       ! /usr/sbin/lpc status hostlp 2>&1 | grep -q 'cannot open connection'; then
      return 0
    fi
    sleep 0.1
  done
  echo "spooler.sh: lpd did not come up" >&2
  exit 1
}

case "${1:-}" in
  start)
    need_sandbox
    common_setup
    case "${2:-}" in
      lprng) start_lprng ;;
      bsd) start_bsd ;;
      *) echo "usage: $0 start lprng|bsd" >&2; exit 2 ;;
    esac
    ;;
  jobs)
    echo "$SPOOLER_JOBS"
    ;;
  *)
    echo "usage: $0 start lprng|bsd | jobs" >&2
    exit 2
    ;;
esac
