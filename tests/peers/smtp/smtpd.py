#!/usr/bin/python3
"""SMTP server for the tests: four listeners on 127.0.0.1.

STARTTLS_PORT requires STARTTLS before anything else; TLS_PORT speaks TLS from the first byte;
TLS11_PORT speaks TLS 1.0/1.1 only (from the first byte), which clients must refuse.
On these AUTH (PLAIN/LOGIN) is offered only over TLS, accepts one user and is required for
sending. NOTLS_PORT offers no STARTTLS at all, but AUTH in the clear, and takes mail without
a login. Recipients whose address starts with "reject-" are refused (550). Every accepted
message is written to MAILDIR as <n>.json: {"port", "mail_from", "rcpt_tos", "auth", "tls",
"content_b64"}. Every command the NOTLS_PORT listener receives is appended to COMMANDS as one
line "<client port> <verb>" before it is handled.
"""
import argparse
import base64
import itertools
import json
import os
import signal
import ssl
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--starttls-port", type=int, required=True)
    p.add_argument("--tls-port", type=int, required=True)
    p.add_argument("--tls11-port", type=int, required=True)
    p.add_argument("--notls-port", type=int, required=True)
    p.add_argument("--commands", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--maildir", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password-file", required=True)
    p.add_argument("--ready", required=True)
    a = p.parse_args()

    with open(a.password_file, encoding="utf-8") as f:
        password = f.read().strip()
    counter = itertools.count(1)
    lock = threading.Lock()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode("utf-8", "replace") == a.user
              and auth_data.password.decode("utf-8", "replace") == password)
        return AuthResult(success=ok, handled=False, auth_data=a.user if ok else None)

    class Handler:
        def __init__(self, port):
            self.port = port

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.startswith("reject-"):
                return "550 5.1.1 Mailbox unavailable"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            with lock:
                n = next(counter)
            login = session.auth_data if session.authenticated and isinstance(session.auth_data, str) else ""
            rec = {
                "port": self.port,
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "auth": login,
                "tls": server.transport.get_extra_info("ssl_object") is not None,
                "content_b64": base64.b64encode(envelope.original_content or b"").decode("ascii"),
            }
            tmp = os.path.join(a.maildir, ".%d.tmp" % n)
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(rec, f)
            os.replace(tmp, os.path.join(a.maildir, "%d.json" % n))
            return "250 Message accepted for delivery"

    def context():
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(a.cert, a.key)
        return ctx

    def old_context():
        # TLS 1.0/1.1 only: clients must refuse it.
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            ctx.minimum_version = ssl.TLSVersion.TLSv1
            ctx.maximum_version = ssl.TLSVersion.TLSv1_1
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.load_cert_chain(a.cert, a.key)
        return ctx

    class RecordingSMTP(SMTP):
        # Writes each command's verb before it is handled.
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            self._smtp_methods = {verb: self._recorded(verb, m) for verb, m in self._smtp_methods.items()}

        def _recorded(self, verb, method):
            async def run(arg):
                with lock, open(a.commands, "a", encoding="ascii") as f:
                    f.write("%d %s\n" % (self.session.peer[1], verb))
                return await method(arg)
            return run

    class RecordingController(Controller):
        def factory(self):
            return RecordingSMTP(self.handler, **self.SMTP_kwargs)

    starttls = Controller(Handler(a.starttls_port), hostname="127.0.0.1", port=a.starttls_port,
                          tls_context=context(), require_starttls=True,
                          authenticator=authenticator, auth_require_tls=True, auth_required=True)
    # The whole connection is TLS here: aiosmtpd only knows STARTTLS as "TLS", so the
    # TLS requirement for AUTH is met by the listener itself.
    implicit = Controller(Handler(a.tls_port), hostname="127.0.0.1", port=a.tls_port,
                          ssl_context=context(), authenticator=authenticator,
                          auth_require_tls=False, auth_required=True)
    old = Controller(Handler(a.tls11_port), hostname="127.0.0.1", port=a.tls11_port,
                     ssl_context=old_context(), authenticator=authenticator,
                     auth_require_tls=False, auth_required=True)
    notls = RecordingController(Handler(a.notls_port), hostname="127.0.0.1", port=a.notls_port,
                                authenticator=authenticator, auth_require_tls=False, auth_required=False)
    starttls.start()
    implicit.start()
    notls.start()
    # The controller's own start-up check connects with TLS 1.2+ and fails here; the
    # listener is up all the same.
    try:
        old.start()
    except Exception:
        pass
    with open(a.ready, "w") as f:
        f.write("ready\n")

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    for c in (notls, old, implicit, starttls):
        try:
            c.stop()
        except Exception:
            pass


if __name__ == "__main__":
    main()
