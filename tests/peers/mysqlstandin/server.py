"""MySQL-protocol stand-in for the database login tests (Python standard library, and
python3-cryptography for the RSA step of caching_sha2_password).

usage: server.py --env-file FILE --log FILE --cert PEM --key PEM --other-cert PEM --other-key PEM
                 [--also-host ADDR]

Answers the login handshake of the MySQL client protocol on free ports of 127.0.0.1 (and of
ADDR, another loopback address a name of this machine resolves to, with the same ports):

  SWITCH_CLEAR_PORT   greets with mysql_native_password, then asks to switch to mysql_clear_password
  SWITCH_DIALOG_PORT  greets with mysql_native_password, then asks to switch to dialog (a password prompt)
  GREET_CLEAR_PORT    greets with mysql_clear_password
  TLS_PORT            offers TLS (certificate PEM), accepts any mysql_native_password login
  TLS_OTHER_NAME_PORT the same with the certificate --other-cert (the same CA, another host name)
  PLAIN_PORT          offers no TLS, accepts any mysql_native_password login
  STALL_PORT          accepts any mysql_native_password login, then never answers a command
  SHA2_PORT           greets like a current MySQL server (caching_sha2_password as its default
                      plugin, no mysql_native_password account): every login is switched to
                      caching_sha2_password; a user whose name starts with "fast" is in the
                      server's cache (fast authentication), any other gets full authentication
                      (the password in TLS, else RSA-encrypted with the key the server sends);
                      only the password SHA2_PASSWORD is accepted
  SHA2_TLS_PORT       the same with TLS offered (certificate PEM)

After an accepted login every command is answered with OK (COM_QUIT closes, a prepared statement
is refused), on STALL_PORT never.
The first three end with an access-denied error after whatever the client sends. Every packet
the client sends is appended to the log before it is answered, one JSON object per line:
  {"conn": number of the connection, "listener": name, "tls": bool, "stage": "ssl-request" |
   "login" | "switch-answer" | "key-request" | "auth-data" | "command", "hex": the payload
   (after TLS: decrypted),
   "user": user name and "plugin": plugin named by the client (login packets only)}
so by the time a client's login has failed or succeeded, the log holds all it sent for it.
When all ports listen, FILE gets HOST SWITCH_CLEAR_PORT SWITCH_DIALOG_PORT GREET_CLEAR_PORT
TLS_PORT TLS_OTHER_NAME_PORT PLAIN_PORT STALL_PORT SHA2_PORT SHA2_TLS_PORT SHA2_PASSWORD (KEY=VALUE lines).
"""
import argparse
import hashlib
import json
import os
import socket
import ssl
import struct
import sys
import threading

CLIENT_LONG_PASSWORD = 0x1
CLIENT_FOUND_ROWS = 0x2
CLIENT_LONG_FLAG = 0x4
CLIENT_CONNECT_WITH_DB = 0x8
CLIENT_PROTOCOL_41 = 0x200
CLIENT_SSL = 0x800
CLIENT_TRANSACTIONS = 0x2000
CLIENT_SECURE_CONNECTION = 0x8000
CLIENT_MULTI_STATEMENTS = 0x10000
CLIENT_MULTI_RESULTS = 0x20000
CLIENT_PS_MULTI_RESULTS = 0x40000
CLIENT_PLUGIN_AUTH = 0x80000
CLIENT_CONNECT_ATTRS = 0x100000
CLIENT_PLUGIN_AUTH_LENENC = 0x200000

BASE_CAPS = (CLIENT_LONG_PASSWORD | CLIENT_FOUND_ROWS | CLIENT_LONG_FLAG | CLIENT_CONNECT_WITH_DB
             | CLIENT_PROTOCOL_41 | CLIENT_TRANSACTIONS | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_STATEMENTS
             | CLIENT_MULTI_RESULTS | CLIENT_PS_MULTI_RESULTS | CLIENT_PLUGIN_AUTH | CLIENT_CONNECT_ATTRS
             | CLIENT_PLUGIN_AUTH_LENENC)

COM_STMT_PREPARE = 0x16
COM_STMT_CLOSE = 0x19

LOG_LOCK = threading.Lock()
SCRAMBLE = b"abcdefghij0123456789"
SHA2_SCRAMBLE = b"KLMNOPQRST9876543210"
SHA2_PASSWORD = "Sha2-Konto-Geheimnis-31"
RSA_KEY = []  # the private key of the RSA step, made at start


class Closed(Exception):
    pass


class Conn:
    def __init__(self, sock, number, listener, log_file):
        self.sock = sock
        self.number = number
        self.listener = listener
        self.log_file = log_file
        self.tls = False

    def read_exact(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise Closed()
            out += chunk
        return bytes(out)

    def read_packet(self, stage):
        head = self.read_exact(4)
        length = head[0] | head[1] << 8 | head[2] << 16
        payload = self.read_exact(length)
        record = {"conn": self.number, "listener": self.listener, "tls": self.tls, "stage": stage,
                  "hex": payload.hex()}
        if stage == "login":
            try:
                record["user"], record["plugin"] = parse_response(payload)
            except (ValueError, IndexError, struct.error):
                pass
        with LOG_LOCK, open(self.log_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        return head[3], payload

    def send(self, seq, payload):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([seq & 0xFF]) + payload)


def greeting(plugin, tls, version=b"5.7.99-zentrive-standin"):
    caps = BASE_CAPS | (CLIENT_SSL if tls else 0)
    return (b"\x0a" + version + b"\x00" + struct.pack("<I", 7) + SCRAMBLE[:8] + b"\x00"
            + struct.pack("<H", caps & 0xFFFF) + b"\x21" + struct.pack("<H", 2) + struct.pack("<H", caps >> 16)
            + bytes([len(SCRAMBLE) + 1]) + b"\x00" * 10 + SCRAMBLE[8:] + b"\x00" + plugin + b"\x00")


def lenenc(data, pos):
    first = data[pos]
    if first < 0xFB:
        return first, pos + 1
    if first == 0xFC:
        return struct.unpack_from("<H", data, pos + 1)[0], pos + 3
    if first == 0xFD:
        return int.from_bytes(data[pos + 1:pos + 4], "little"), pos + 4
    return struct.unpack_from("<Q", data, pos + 1)[0], pos + 9


def parse_response(data):
    """User name and plugin name of a HandshakeResponse41."""
    caps = struct.unpack_from("<I", data, 0)[0]
    pos = 32
    end = data.index(b"\x00", pos)
    user = data[pos:end].decode("utf-8", "replace")
    pos = end + 1
    if caps & CLIENT_PLUGIN_AUTH_LENENC:
        n, pos = lenenc(data, pos)
    else:
        n, pos = data[pos], pos + 1
    pos += n
    if caps & CLIENT_CONNECT_WITH_DB and pos < len(data):
        pos = data.index(b"\x00", pos) + 1
    plugin = None
    if caps & CLIENT_PLUGIN_AUTH and pos < len(data):
        end = data.find(b"\x00", pos)
        plugin = data[pos:end if end >= 0 else len(data)].decode("ascii", "replace")
    return user, plugin


def ok_packet():
    return b"\x00\x00\x00" + struct.pack("<HH", 2, 0)


def error_packet(code, text, state="28000"):
    return b"\xff" + struct.pack("<H", code) + b"#" + state.encode() + text.encode()


def sha2_scramble(password, nonce):
    """What a caching_sha2_password client answers: SHA256(p) XOR SHA256(SHA256(SHA256(p)) + nonce)."""
    stage1 = hashlib.sha256(password.encode()).digest()
    stage2 = hashlib.sha256(stage1).digest()
    mix = hashlib.sha256(stage2 + nonce).digest()
    return bytes(a ^ b for a, b in zip(stage1, mix))


def sha2_login(conn, seq, user):
    """The caching_sha2_password exchange after the client's first answer; True when accepted."""
    conn.send(seq + 1, b"\xfe" + b"caching_sha2_password\x00" + SHA2_SCRAMBLE + b"\x00")
    seq, data = conn.read_packet("switch-answer")
    if conn.tls and len(data) != 32:
        # Inside TLS a client may send the password at once.
        return seq, data.rstrip(b"\x00") == SHA2_PASSWORD.encode()
    if user.startswith("fast") and data == sha2_scramble(SHA2_PASSWORD, SHA2_SCRAMBLE):
        conn.send(seq + 1, b"\x01\x03")
        return seq + 1, True
    conn.send(seq + 1, b"\x01\x04")
    if conn.tls:
        seq, data = conn.read_packet("auth-data")
        password = data.rstrip(b"\x00")
    else:
        from cryptography.hazmat.primitives import hashes, serialization
        from cryptography.hazmat.primitives.asymmetric import padding
        seq, data = conn.read_packet("key-request")
        if data != b"\x02":
            return seq, False
        pem = RSA_KEY[0].public_key().public_bytes(serialization.Encoding.PEM,
                                                   serialization.PublicFormat.SubjectPublicKeyInfo)
        conn.send(seq + 1, b"\x01" + pem)
        seq, data = conn.read_packet("auth-data")
        try:
            plain = RSA_KEY[0].decrypt(data, padding.OAEP(mgf=padding.MGF1(hashes.SHA1()), algorithm=hashes.SHA1(),
                                                           label=None))
        except ValueError:
            return seq, False
        password = bytes(b ^ SHA2_SCRAMBLE[i % len(SHA2_SCRAMBLE)] for i, b in enumerate(plain)).rstrip(b"\x00")
    return seq, password == SHA2_PASSWORD.encode()


def serve(listener, client, number, tls_context, log_file):
    conn = Conn(client, number, listener, log_file)
    try:
        offer_tls = listener in ("tls", "tls_other_name", "sha2_tls")
        sha2 = listener in ("sha2", "sha2_tls")
        if sha2:
            conn.send(0, greeting(b"caching_sha2_password", offer_tls, b"8.4.3-zentrive-standin"))
        else:
            first_plugin = b"mysql_clear_password" if listener == "greet_clear" else b"mysql_native_password"
            conn.send(0, greeting(first_plugin, offer_tls))
        head = conn.sock.recv(4, socket.MSG_PEEK | socket.MSG_WAITALL)
        if head[:3] == b"\x20\x00\x00" and offer_tls:
            seq, data = conn.read_packet("ssl-request")
            conn.sock = tls_context[listener].wrap_socket(conn.sock, server_side=True)
            conn.tls = True
        seq, data = conn.read_packet("login")
        if sha2:
            try:
                user = parse_response(data)[0]
            except (ValueError, IndexError, struct.error):
                user = ""
            seq, accepted = sha2_login(conn, seq, user)
            if not accepted:
                conn.send(seq + 1, error_packet(1045, "Access denied"))
                return
        elif listener in ("switch_clear", "switch_dialog"):
            if listener == "switch_clear":
                conn.send(seq + 1, b"\xfe" + b"mysql_clear_password\x00" + SCRAMBLE + b"\x00")
            else:
                conn.send(seq + 1, b"\xfe" + b"dialog\x00" + b"\x04Password: ")
            seq, data = conn.read_packet("switch-answer")
        if listener in ("switch_clear", "switch_dialog", "greet_clear"):
            conn.send(seq + 1, error_packet(1045, "Access denied"))
            return
        conn.send(seq + 1, ok_packet())
        while True:
            seq, data = conn.read_packet("command")
            if not data or data[0] == 0x01:
                return
            if listener == "stall" or data[0] == COM_STMT_CLOSE:
                continue
            if data[0] == COM_STMT_PREPARE:
                conn.send(seq + 1, error_packet(1295, "Prepared statements are not supported here", "HY000"))
            else:
                conn.send(seq + 1, ok_packet())
    except (Closed, ConnectionError, ssl.SSLError, OSError):
        pass
    finally:
        try:
            conn.sock.close()
        except OSError:
            pass


def listen(address, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, port))
    s.listen(16)
    return s


COUNTER = [0]


def accept_loop(sock, listener, tls_context, log_file):
    while True:
        client, _ = sock.accept()
        with LOG_LOCK:
            COUNTER[0] += 1
            number = COUNTER[0]
        threading.Thread(target=serve, args=(listener, client, number, tls_context, log_file), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--env-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--other-cert", required=True)
    parser.add_argument("--other-key", required=True)
    parser.add_argument("--also-host", default="")
    args = parser.parse_args()

    context = {}
    for name, cert, key in (("tls", args.cert, args.key), ("tls_other_name", args.other_cert, args.other_key),
                            ("sha2_tls", args.cert, args.key)):
        context[name] = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context[name].load_cert_chain(cert, key)

    from cryptography.hazmat.primitives.asymmetric import rsa
    RSA_KEY.append(rsa.generate_private_key(public_exponent=65537, key_size=2048))

    names = ["switch_clear", "switch_dialog", "greet_clear", "tls", "tls_other_name", "plain", "stall", "sha2",
             "sha2_tls"]
    sockets = []
    for name in names:
        s = listen("127.0.0.1", 0)
        sockets.append((s, name))
        if args.also_host and args.also_host != "127.0.0.1":
            sockets.append((listen(args.also_host, s.getsockname()[1]), name))
    for s, name in sockets:
        threading.Thread(target=accept_loop, args=(s, name, context, args.log), daemon=True).start()

    ports = {name: s.getsockname()[1] for s, name in sockets if s.getsockname()[0] == "127.0.0.1"}
    lines = (["HOST=127.0.0.1"] + ["%s_PORT=%d" % (name.upper(), ports[name]) for name in names]
             + ["SHA2_PASSWORD=" + SHA2_PASSWORD])
    tmp = args.env_file + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.env_file)
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
