#!/usr/bin/env bash
# Starts a private OpenSSH server for the tests: own host key and config below the build tree,
# 127.0.0.1 on a free port, public-key login for the current user only, TCP forwarding allowed.
# Writes <peers>/sshd.env: HOST PORT USER KEY KNOWN_HOSTS HOSTKEY_PUB, and the further client
# keys KEY_RSA KEY_ECDSA (all OpenSSH format, no passphrase, all authorised).
set -euo pipefail
PEERS=${1:?peers folder}
HERE=$(cd "$(dirname "$0")" && pwd)
BASE="$PEERS/sshd"
ENVFILE="$PEERS/sshd.env"
ME=$(id -un)

for tool in /usr/sbin/sshd ssh-keygen; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool fehlt (Paket openssh-server/openssh-client)" >&2; exit 1; }
done

mkdir -p "$PEERS"
bash "$HERE/stop.sh" "$PEERS"
rm -rf "$BASE"
mkdir -p "$BASE"
chmod 700 "$BASE"
# Privilege separation folder of sshd.
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p /run/sshd
  chmod 755 /run/sshd
fi

ssh-keygen -q -t ed25519 -N '' -C zt-test-host -f "$BASE/ssh_host_ed25519_key"
ssh-keygen -q -t ed25519 -N '' -C zt-test-client -f "$BASE/client_ed25519"
ssh-keygen -q -t rsa -b 3072 -N '' -C zt-test-client-rsa -f "$BASE/client_rsa"
ssh-keygen -q -t ecdsa -b 256 -N '' -C zt-test-client-ecdsa -f "$BASE/client_ecdsa"
cat "$BASE/client_ed25519.pub" "$BASE/client_rsa.pub" "$BASE/client_ecdsa.pub" >"$BASE/authorized_keys"
chmod 600 "$BASE/authorized_keys" "$BASE"/client_* "$BASE/ssh_host_ed25519_key"

PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')

cat >"$BASE/sshd_config" <<CFG
ListenAddress 127.0.0.1
Port $PORT
HostKey $BASE/ssh_host_ed25519_key
PidFile $BASE/sshd.pid
AuthorizedKeysFile $BASE/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitEmptyPasswords no
PermitRootLogin prohibit-password
AllowUsers $ME
AllowTcpForwarding yes
AllowAgentForwarding no
X11Forwarding no
PermitTTY no
StrictModes no
UsePAM no
MaxSessions 100
MaxStartups 100:30:200
ClientAliveInterval 0
LogLevel VERBOSE
CFG

/usr/sbin/sshd -t -f "$BASE/sshd_config"
nohup /usr/sbin/sshd -D -e -f "$BASE/sshd_config" </dev/null >"$BASE/sshd.log" 2>&1 &
echo $! >"$BASE/launcher.pid"

# shellcheck source=tests/peers/peerlib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../peerlib.sh"
answers() { ssh-keyscan -T 2 -p "$PORT" -t ed25519 127.0.0.1 >"$BASE/scan" 2>/dev/null && [ -s "$BASE/scan" ]; }
if ! wait_ready 100 "$BASE/launcher.pid" answers; then
  echo "sshd did not become ready" >&2
  tail -n 40 "$BASE/sshd.log" >&2 || true
  exit 1
fi

# known_hosts from our own host key (not from the scan): [127.0.0.1]:PORT <type> <key>
echo "[127.0.0.1]:$PORT $(cut -d' ' -f1,2 "$BASE/ssh_host_ed25519_key.pub")" >"$BASE/known_hosts"

# A login proves the whole chain (key, user, config).
if ! ssh -F /dev/null -o BatchMode=yes -o IdentitiesOnly=yes -o UserKnownHostsFile="$BASE/known_hosts" \
     -o GlobalKnownHostsFile=/dev/null -o StrictHostKeyChecking=yes -o ConnectTimeout=10 \
     -i "$BASE/client_ed25519" -p "$PORT" "$ME@127.0.0.1" true; then
  echo "test login to sshd failed" >&2
  tail -n 40 "$BASE/sshd.log" >&2 || true
  exit 1
fi

cat >"$ENVFILE.tmp" <<ENV
HOST=127.0.0.1
PORT=$PORT
USER=$ME
KEY=$BASE/client_ed25519
KEY_RSA=$BASE/client_rsa
KEY_ECDSA=$BASE/client_ecdsa
KNOWN_HOSTS=$BASE/known_hosts
HOSTKEY_PUB=$BASE/ssh_host_ed25519_key.pub
ENV
mv "$ENVFILE.tmp" "$ENVFILE"
echo "sshd ready on 127.0.0.1:$PORT"
