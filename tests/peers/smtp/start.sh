#!/usr/bin/env bash
# Starts the test SMTP server (smtpd.py, python3-aiosmtpd) with its own CA made here:
# 127.0.0.1, STARTTLS required on one free port, TLS from the first byte on another.
# The server certificate names "localhost" only (so 127.0.0.1 is a host-name mismatch).
# A third listener speaks only TLS 1.0/1.1, a fourth offers no STARTTLS (its commands are
# logged to COMMANDS). Writes <peers>/smtp.env: HOST HOST_MISMATCH STARTTLS_PORT TLS_PORT
# TLS11_PORT NOTLS_PORT CA_FILE USER PASSWORD MAILDIR COMMANDS.
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/smtp"
ENVFILE="$PEERS/smtp.env"

command -v openssl >/dev/null 2>&1 || { echo "openssl fehlt" >&2; exit 1; }
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || { echo "python3-aiosmtpd fehlt" >&2; exit 1; }

mkdir -p "$PEERS"
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE/mail"
chmod 700 "$BASE"

# Test CA and a server certificate signed by it.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Zentrive Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$BASE/ca.key" -out "$BASE/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
  -keyout "$BASE/server.key" -out "$BASE/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$BASE/server.ext"
openssl x509 -req -in "$BASE/server.csr" -CA "$BASE/ca.pem" -CAkey "$BASE/ca.key" -CAcreateserial \
  -days 2 -extfile "$BASE/server.ext" -out "$BASE/server.pem" 2>/dev/null
chmod 600 "$BASE"/*.key

USER_NAME=zt-mailer
PASSWORD=$(openssl rand -hex 12)
(umask 077; printf '%s\n' "$PASSWORD" >"$BASE/password")

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
STARTTLS_PORT=$(free_port)
TLS_PORT=$(free_port)
while [ "$TLS_PORT" = "$STARTTLS_PORT" ]; do TLS_PORT=$(free_port); done
TLS11_PORT=$(free_port)
while [ "$TLS11_PORT" = "$STARTTLS_PORT" ] || [ "$TLS11_PORT" = "$TLS_PORT" ]; do TLS11_PORT=$(free_port); done
NOTLS_PORT=$(free_port)
while [ "$NOTLS_PORT" = "$STARTTLS_PORT" ] || [ "$NOTLS_PORT" = "$TLS_PORT" ] || [ "$NOTLS_PORT" = "$TLS11_PORT" ]; do
  NOTLS_PORT=$(free_port)
done

nohup /usr/bin/python3 "$HERE/smtpd.py" --starttls-port "$STARTTLS_PORT" --tls-port "$TLS_PORT" --tls11-port "$TLS11_PORT" \
  --notls-port "$NOTLS_PORT" --commands "$BASE/commands.log" \
  --cert "$BASE/server.pem" --key "$BASE/server.key" --maildir "$BASE/mail" \
  --user "$USER_NAME" --password-file "$BASE/password" --ready "$BASE/ready" \
  </dev/null >"$BASE/smtpd.log" 2>&1 &
echo $! >"$BASE/smtpd.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
if ! wait_ready 200 "$BASE/smtpd.pid" test -f "$BASE/ready"; then
  echo "smtp server did not become ready" >&2
  tail -n 40 "$BASE/smtpd.log" >&2 || true
  exit 1
fi

(umask 077; cat >"$ENVFILE.tmp" <<ENV
HOST=localhost
HOST_MISMATCH=127.0.0.1
STARTTLS_PORT=$STARTTLS_PORT
TLS_PORT=$TLS_PORT
TLS11_PORT=$TLS11_PORT
NOTLS_PORT=$NOTLS_PORT
CA_FILE=$BASE/ca.pem
USER=$USER_NAME
PASSWORD=$PASSWORD
MAILDIR=$BASE/mail
COMMANDS=$BASE/commands.log
ENV
)
mv "$ENVFILE.tmp" "$ENVFILE"
echo "smtp ready on 127.0.0.1:$STARTTLS_PORT (STARTTLS), :$TLS_PORT (TLS) and :$NOTLS_PORT (no TLS)"
