"""MySQL-protocol stand-in for the database login tests (Python standard library only).

usage: server.py --env-file FILE --log FILE --cert PEM --key PEM [--also-host ADDR]

Answers the login handshake of the MySQL client protocol on free ports of 127.0.0.1 (and of
ADDR, another loopback address a name of this machine resolves to, with the same ports):

  SWITCH_CLEAR_PORT   greets with mysql_native_password, then asks to switch to mysql_clear_password
  SWITCH_DIALOG_PORT  greets with mysql_native_password, then asks to switch to dialog (a password prompt)
  GREET_CLEAR_PORT    greets with mysql_clear_password
  TLS_PORT            offers TLS (certificate PEM), accepts any mysql_native_password login
  PLAIN_PORT          offers no TLS, accepts any mysql_native_password login

After an accepted login every command is answered with OK (COM_QUIT closes). The first three
end with an access-denied error after whatever the client sends. Each connection, when it ends,
is appended to the log as one JSON object:
  {"listener": name, "user": user name or null, "tls": bool, "plugin": plugin named by the
   client, "switched": the client answered the switch, "received": hex of every payload the
   client sent (after TLS: decrypted), "accepted": bool}
When all ports listen, FILE gets HOST SWITCH_CLEAR_PORT SWITCH_DIALOG_PORT GREET_CLEAR_PORT
TLS_PORT PLAIN_PORT (KEY=VALUE lines).
"""
import argparse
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

LOG_LOCK = threading.Lock()
SCRAMBLE = b"abcdefghij0123456789"


class Closed(Exception):
    pass


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.received = bytearray()

    def read_exact(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise Closed()
            out += chunk
        return bytes(out)

    def read_packet(self):
        head = self.read_exact(4)
        length = head[0] | head[1] << 8 | head[2] << 16
        payload = self.read_exact(length)
        self.received += payload
        return head[3], payload

    def send(self, seq, payload):
        self.sock.sendall(struct.pack("<I", len(payload))[:3] + bytes([seq & 0xFF]) + payload)


def greeting(plugin, tls):
    caps = BASE_CAPS | (CLIENT_SSL if tls else 0)
    return (b"\x0a" + b"5.7.99-zentrive-standin\x00" + struct.pack("<I", 7) + SCRAMBLE[:8] + b"\x00"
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


def error_packet(code, text):
    return b"\xff" + struct.pack("<H", code) + b"#28000" + text.encode()


def serve(listener, client, tls_context, log_file):
    conn = Conn(client)
    record = {"listener": listener, "user": None, "tls": False, "plugin": None, "switched": False,
              "accepted": False}
    try:
        offer_tls = listener == "tls"
        first_plugin = b"mysql_clear_password" if listener == "greet_clear" else b"mysql_native_password"
        conn.send(0, greeting(first_plugin, offer_tls))
        seq, data = conn.read_packet()
        if len(data) == 32 and struct.unpack_from("<I", data, 0)[0] & CLIENT_SSL:
            if not offer_tls:
                raise Closed()
            conn.sock = tls_context.wrap_socket(conn.sock, server_side=True)
            record["tls"] = True
            seq, data = conn.read_packet()
        record["user"], record["plugin"] = parse_response(data)
        if listener in ("switch_clear", "switch_dialog"):
            if listener == "switch_clear":
                conn.send(seq + 1, b"\xfe" + b"mysql_clear_password\x00" + SCRAMBLE + b"\x00")
            else:
                conn.send(seq + 1, b"\xfe" + b"dialog\x00" + b"\x04Password: ")
            seq, data = conn.read_packet()
            record["switched"] = True
        if listener in ("switch_clear", "switch_dialog", "greet_clear"):
            conn.send(seq + 1, error_packet(1045, "Access denied"))
            return
        conn.send(seq + 1, ok_packet())
        record["accepted"] = True
        while True:
            seq, data = conn.read_packet()
            if not data or data[0] == 0x01:
                return
            conn.send(seq + 1, ok_packet())
    except (Closed, ConnectionError, ssl.SSLError, OSError, ValueError, IndexError, struct.error):
        pass
    finally:
        record["received"] = conn.received.hex()
        try:
            conn.sock.close()
        except OSError:
            pass
        with LOG_LOCK, open(log_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")


def listen(address, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, port))
    s.listen(16)
    return s


def accept_loop(sock, listener, tls_context, log_file):
    while True:
        client, _ = sock.accept()
        threading.Thread(target=serve, args=(listener, client, tls_context, log_file), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--env-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--also-host", default="")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    names = ["switch_clear", "switch_dialog", "greet_clear", "tls", "plain"]
    sockets = []
    for name in names:
        s = listen("127.0.0.1", 0)
        sockets.append((s, name))
        if args.also_host and args.also_host != "127.0.0.1":
            sockets.append((listen(args.also_host, s.getsockname()[1]), name))
    for s, name in sockets:
        threading.Thread(target=accept_loop, args=(s, name, context, args.log), daemon=True).start()

    ports = {name: s.getsockname()[1] for s, name in sockets if s.getsockname()[0] == "127.0.0.1"}
    lines = ["HOST=127.0.0.1"] + ["%s_PORT=%d" % (name.upper(), ports[name]) for name in names]
    tmp = args.env_file + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.env_file)
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
