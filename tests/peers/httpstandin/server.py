"""HTTP stand-in for the web-client tests (Python standard library only).

usage: server.py --env-file FILE [--data DIR] [--tls-cert PEM --tls-key PEM]

Listens on 127.0.0.1 on free ports: PORT and PORT2 (plain http, two origins for cross-host
redirects) and, with a certificate, TLS_PORT (https). When all listen it writes FILE with
HOST PORT PORT2 TLS_PORT BASE BASE2 TLS_BASE POSTAL_ROOT STAT_ROOT (KEY=VALUE lines).

Paths (the same on every listener):
  /echo, /echo/...      method, path, query, headers (name -> value) and body as JSON
  /redirect?to=U&code=302&header=Location   one redirect to U (relative or absolute)
  /chain/N              302 to the relative "N-1" until /chain/0 answers "end of chain";
                        odd N use the header name "Location", even N "location"
  /status/N             an empty answer with status N (204, 404, 500, ...)
  /text?size=N          N bytes of text with a Content-Length
  /chunked?size=N       N bytes of text in chunks (no Content-Length); default a short text
  /gzip                 a gzip-encoded text with the compressed Content-Length
  /gzip?size=N          N bytes "z" gzip-encoded, with the compressed Content-Length
  /declare?size=N&ms=T  headers with Content-Length N, then T ms (default 20000) before the body
  /endless[?gzip=1]     a chunked body without end (gzip-encoded zeros with gzip=1) until the
                        client hangs up
  /signed               302 to /json with a signed query (X-Amz-Signature, sig, state)
  /gzipchunked?size=N   N bytes gzip-encoded, chunked
  /latin1?charset=ISO-8859-1   "Grüße aus Köln" encoded ISO-8859-1 with that charset
  /png                  a 2x2 PNG image
  /setcookie            answer with Set-Cookie: session=s3cr3t-cookie
  /slow?ms=N            answers after N milliseconds
  /rest/items           a JSON object with arrays, an empty array and object, one object
  /json                 {"name":"Zentrive","count":3,"value":[1,2,3]}
  /big?size=N           N bytes (Content-Length, streamed from a fixed block), for benchmarks

Postal-code service (root POSTAL_ROOT = BASE + "/postal"), answers from DIR/postalcodes.json:
  /postal/Localities?postalCode=C&page=1&pageSize=10   the JSON array for C, [] when unknown,
                        the status of "errors" for those codes (e.g. 500)
  /postal/_count        {"total": n, "codes": {code: n}} requests counted so far
  /postal/_reset        sets the counts to zero

Statistics office (root STAT_ROOT = BASE + "/stat"), archives from DIR/statoffice.json:
  /stat/DE/Themen/Laender-Regionen/Regionales/Gemeindeverzeichnis/Administrativ/Archiv/GV100ADQ/<name>?__blob=publicationFile
                        the zip <name> (one fixed-width GV100AD text file), 404 for other names
"""
import argparse
import gzip
import http.server
import io
import json
import os
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zipfile
import zlib

STAT_PATH = "/stat/DE/Themen/Laender-Regionen/Regionales/Gemeindeverzeichnis/Administrativ/Archiv/GV100ADQ/"

POSTAL = {"localities": {}, "errors": {}}
STAT = {"archives": {}, "records": {}}
COUNTS = {}
COUNT_LOCK = threading.Lock()
REST_ITEMS = {
    "items": [{"id": 1, "name": "Anna", "price": 1.5, "ok": True, "tags": [1]},
              {"id": 2, "name": "Bär", "extra": "x"}],
    "empty": [], "emptyobj": {}, "one": {"id": 7, "name": "einzeln"},
    "value": [4, 5, 6], "count": 42, "title": "Grüße"}
BLOCK = (b"0123456789abcdefghijklmnopqrstuvwxyz" * 30000)[: 1 << 20]


def png_2x2():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"\x00\xff\x00\x00\x00\xff\x00" * 2
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def fixed_width_line(rec):
    """One GV100AD record: kind 123-124, key from 11 (state 11-12, district 11-15), name 23-72, postal code 166-170."""
    line = [" "] * 220
    def put(pos, text):
        for i, ch in enumerate(text):
            line[pos - 1 + i] = ch
    put(1, "10" + "20230101")
    put(11, rec["key"])
    put(23, rec["name"][:50].ljust(50))
    put(123, rec["kind"][:2].ljust(2))
    if rec.get("plz"):
        put(166, rec["plz"])
    return "".join(line).rstrip()


def build_archive(name):
    spec = STAT["archives"].get(name)
    if spec is None:
        return None
    lines = [fixed_width_line(r) for r in STAT["records"].get(spec.get("records", "default"), [])]
    text = ("\r\n".join(lines) + "\r\n").encode("iso-8859-1")
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(name[:-4] + ".txt", text)
        if spec.get("evil"):
            z.writestr("../evil.txt", "outside\n")
    return buf.getvalue()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ztstandin/1"

    def log_message(self, fmt, *args):
        pass

    def send_body(self, status, body, ctype="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        if ctype:
            self.send_header("Content-Type", ctype)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_chunked(self, status, pieces, ctype="text/plain; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for p in pieces:
            if p:
                self.wfile.write(b"%x\r\n" % len(p) + p + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(n) if n else b""

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        path = url.path
        body = self.read_body()
        size = int(q.get("size", "0") or 0)

        if path == "/echo" or path.startswith("/echo/"):
            out = {"method": self.command, "path": path, "query": url.query,
                   "headers": {k: v for k, v in self.headers.items()},
                   "headerlist": [[k, v] for k, v in self.headers.items()],
                   "body": body.decode("utf-8", "replace")}
            return self.send_body(200, json.dumps(out).encode(), "application/json")
        if path == "/redirect":
            code = int(q.get("code", "302"))
            return self.send_body(code, b"moved", headers=[(q.get("header", "Location"), q.get("to", "/echo"))])
        if path.startswith("/chain/"):
            n = int(path.rsplit("/", 1)[1])
            if n <= 0:
                return self.send_body(200, b"end of chain")
            header = "Location" if n % 2 else "location"
            return self.send_body(302, b"chain %d" % n, headers=[(header, str(n - 1))])
        if path.startswith("/status/"):
            code = int(path.rsplit("/", 1)[1])
            if code == 204 or code == 304:
                self.send_response(code)
                self.end_headers()
                return
            return self.send_body(code, b"")
        if path == "/text":
            return self.send_body(200, (b"x" * size))
        if path == "/chunked":
            if size:
                return self.send_chunked(200, [b"y" * min(65536, size - i) for i in range(0, size, 65536)])
            return self.send_chunked(200, [b"first,", b"second,", b"third"])
        if path == "/gzip":
            data = b"z" * size if size else ("gepackter Text äöü " * 2000).encode()
            return self.send_body(200, gzip.compress(data), headers=[("Content-Encoding", "gzip")])
        if path == "/gzipchunked":
            data = gzip.compress(b"z" * size)
            return self.send_chunked(200, [data[i:i + 65536] for i in range(0, len(data), 65536)],
                                     headers=[("Content-Encoding", "gzip")])
        if path == "/declare":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.flush()
            time.sleep(int(q.get("ms", "20000")) / 1000.0)
            try:
                left = size
                while left > 0:
                    piece = BLOCK[: min(left, len(BLOCK))]
                    self.wfile.write(piece)
                    left -= len(piece)
            except OSError:
                pass
            return
        if path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if q.get("gzip"):
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            packer = zlib.compressobj(9, zlib.DEFLATED, 31) if q.get("gzip") else None
            zeros = bytes(1 << 20)
            try:
                for _ in range(1 << 14):  # 16 GiB decoded at most
                    piece = packer.compress(zeros) + packer.flush(zlib.Z_SYNC_FLUSH) if packer else BLOCK
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            except OSError:
                pass
            self.close_connection = True
            return
        if path == "/signed":
            target = "/json?X-Amz-Signature=f00dfeed&sig=c0ffee&state=plain-query-text"
            return self.send_body(302, b"moved", headers=[("Location", target)])
        if path == "/latin1":
            cs = q.get("charset", "ISO-8859-1")
            return self.send_body(200, "Grüße aus Köln".encode("iso-8859-1"), "text/plain; charset=" + cs)
        if path == "/png":
            return self.send_body(200, png_2x2(), "image/png")
        if path == "/setcookie":
            return self.send_body(200, b"cookie set", headers=[("Set-Cookie", "session=s3cr3t-cookie; Path=/")])
        if path == "/slow":
            time.sleep(int(q.get("ms", "1000")) / 1000.0)
            return self.send_body(200, b"slow")
        if path == "/rest/items":
            return self.send_body(200, json.dumps(REST_ITEMS, ensure_ascii=False).encode(), "application/json")
        if path == "/json":
            return self.send_body(200, b'{"name":"Zentrive","count":3,"value":[1,2,3]}', "application/json")
        if path == "/big":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            left = size
            while left > 0:
                piece = BLOCK[: min(left, len(BLOCK))]
                self.wfile.write(piece)
                left -= len(piece)
            return
        if path == "/postal/Localities":
            code = q.get("postalCode", "")
            with COUNT_LOCK:
                COUNTS[code] = COUNTS.get(code, 0) + 1
            if code in POSTAL["errors"]:
                return self.send_body(int(POSTAL["errors"][code]), b'{"error":"internal"}', "application/json")
            data = POSTAL["localities"].get(code, [])
            return self.send_body(200, json.dumps(data, ensure_ascii=False).encode(), "application/json; charset=utf-8")
        if path == "/postal/_count":
            with COUNT_LOCK:
                out = {"total": sum(COUNTS.values()), "codes": dict(COUNTS)}
            return self.send_body(200, json.dumps(out).encode(), "application/json")
        if path == "/postal/_reset":
            with COUNT_LOCK:
                COUNTS.clear()
            return self.send_body(200, b"{}", "application/json")
        if path.startswith(STAT_PATH):
            name = path[len(STAT_PATH):]
            data = build_archive(name) if q.get("__blob") == "publicationFile" else None
            if data is None:
                return self.send_body(404, b"<html><body>Nicht gefunden</body></html>", "text/html; charset=utf-8")
            return self.send_body(200, data, "application/zip")
        return self.send_body(404, b"not found")

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--env-file", required=True)
    ap.add_argument("--data", default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    args = ap.parse_args()

    with open(os.path.join(args.data, "postalcodes.json"), encoding="utf-8") as f:
        POSTAL.update(json.load(f))
    with open(os.path.join(args.data, "statoffice.json"), encoding="utf-8") as f:
        STAT.update(json.load(f))

    servers = [Server(("127.0.0.1", 0), Handler), Server(("127.0.0.1", 0), Handler)]
    tls = None
    if args.tls_cert:
        tls = Server(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls_cert, args.tls_key)
        tls.socket = ctx.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()

    port, port2 = servers[0].server_address[1], servers[1].server_address[1]
    base = f"http://127.0.0.1:{port}"
    lines = [f"HOST=127.0.0.1", f"PORT={port}", f"PORT2={port2}", f"BASE={base}",
             f"BASE2=http://127.0.0.1:{port2}", f"POSTAL_ROOT={base}/postal", f"STAT_ROOT={base}/stat"]
    if tls:
        tport = tls.server_address[1]
        lines += [f"TLS_PORT={tport}", f"TLS_BASE=https://127.0.0.1:{tport}"]
    tmp = args.env_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.env_file)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
