#!/usr/bin/env bash
# 200 messages, one connection each (STARTTLS, certificate check, AUTH), to the local test SMTP
# server: by each of our transports, and by `curl --ssl-reqd` (one process per message).
# Usage: bench/smtp/run.sh [build folder]   (starts its own SMTP peer)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
BENCH="$BUILD/bench-bin/zt_bench_smtp"
COUNT=${COUNT:-200}
RUNS=${RUNS:-3}
# shellcheck source=bench/lib.sh
. "$ROOT/bench/lib.sh"
[ -x "$BENCH" ] || { echo "build the target zt_bench_smtp first ($BENCH)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl fehlt" >&2; exit 1; }

peers_start smtp
val() { grep "^$1=" "$PEERS/smtp.env" | cut -d= -f2-; }
HOST=$(val HOST); PORT=$(val STARTTLS_PORT); CA=$(val CA_FILE); USER_NAME=$(val USER); PASSWORD=$(val PASSWORD)

# The same message for curl (UTF-8, encoded subject, 30 lines of body).
MSG="$PEERS/msg.eml"
{
  printf 'From: Zentrive Lasttest <bench@example.org>\r\n'
  printf 'To: bench-a@example.org, bench-b@example.org\r\n'
  printf 'Subject: =?UTF-8?B?%s?=\r\n' "$(printf 'Lasttest: Grüße aus Köln' | base64 -w0)"
  printf 'MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n'
  for _ in $(seq 1 30); do printf 'Zeile mit Umlauten: äöü ÄÖÜ ß\r\n'; done
} >"$MSG"
# The password reaches curl through a config file, not the command line.
CURLCFG="$PEERS/curl.cfg"
(umask 077; printf 'user = "%s:%s"\n' "$USER_NAME" "$PASSWORD" >"$CURLCFG")

curl_loop() {
  local start end
  start=$(date +%s.%N)
  for _ in $(seq 1 "$COUNT"); do
    curl -sS --ssl-reqd --tlsv1.2 --cacert "$CA" --url "smtp://$HOST:$PORT" -K "$CURLCFG" \
      --mail-from bench@example.org --mail-rcpt bench-a@example.org --mail-rcpt bench-b@example.org \
      --upload-file "$MSG"
  done
  end=$(date +%s.%N)
  /usr/bin/python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print('transport=curl messages=%s seconds=%.3f per_s=%.1f' % (sys.argv[3], s, int(sys.argv[3])/s))" "$start" "$end" "$COUNT"
}
secs() { sed -E 's/.*seconds=([0-9.]+).*/\1/'; }
best() { sort -t= -k4 -n | head -1; }
peak() { grep 'Maximum resident' "$1" | awk '{print $NF}'; }

cl=""; indy=""; curlr=""
# Interleaved, so that load from elsewhere on the machine hits all alike.
for _ in $(seq 1 "$RUNS"); do
  cl+=$(/usr/bin/time -v -o "$PEERS/cl.time" "$BENCH" "$PEERS" cl "$COUNT")$'\n'
  indy+=$(/usr/bin/time -v -o "$PEERS/indy.time" "$BENCH" "$PEERS" indy "$COUNT")$'\n'
  curlr+=$(curl_loop)$'\n'
done
C=$(printf '%s' "$cl" | grep seconds= | best)
I=$(printf '%s' "$indy" | grep seconds= | best)
U=$(printf '%s' "$curlr" | grep seconds= | best)
echo "libcurl transport (best of $RUNS): $C  peak_rss_kb=$(peak "$PEERS/cl.time")"
echo "VMime transport   (best of $RUNS): $I  peak_rss_kb=$(peak "$PEERS/indy.time")"
# Context for the curl figure: its peak memory for one message, and what starting the process
# alone costs 200 times.
/usr/bin/time -v -o "$PEERS/curl.time" curl -sS --ssl-reqd --tlsv1.2 --cacert "$CA" --url "smtp://$HOST:$PORT" -K "$CURLCFG" \
  --mail-from bench@example.org --mail-rcpt bench-a@example.org --upload-file "$MSG"
start=$(date +%s.%N)
for _ in $(seq 1 "$COUNT"); do curl -V >/dev/null; done
end=$(date +%s.%N)
echo "curl --ssl-reqd   (best of $RUNS): $U  peak_rss_kb=$(peak "$PEERS/curl.time") (one process per message)"
/usr/bin/python3 -c "import sys; print('curl -V alone, $COUNT processes: %.3f s' % (float(sys.argv[2]) - float(sys.argv[1])))" "$start" "$end"
/usr/bin/python3 -c "
import sys
c, i, u = map(float, sys.argv[1:])
print('ratio libcurl transport / curl (time): %.2f' % (c / u))
print('ratio VMime transport / curl (time):   %.2f' % (i / u))
" "$(echo "$C" | secs)" "$(echo "$I" | secs)" "$(echo "$U" | secs)"
echo "messages received by the server: $(ls "$PEERS/smtp/mail" | grep -c json)"
