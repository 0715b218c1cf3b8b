#!/usr/bin/python3
"""Decodes a message the test SMTP server stored (<n>.json) and prints its parts as JSON:
port, mail_from, rcpt_tos, auth, tls, subject (and subject_raw as it came), from_name,
from_addr, from_display_name (the strict policy's own reading, blanks kept; from_raw as it came), to, x_mailer, message_ids (every Message-ID header), content_type, body_type and
charset of the text part, body (line breaks as LF), longest_line, and header_defects (the
headers the strict default policy of Python's email package finds fault with)."""
import base64
import email
import email.policy
import email.utils
import json
import sys

with open(sys.argv[1], encoding="utf-8") as f:
    rec = json.load(f)
raw = base64.b64decode(rec.pop("content_b64"))
msg = email.message_from_bytes(raw, policy=email.policy.default)
name, addr = email.utils.parseaddr(str(msg.get("From", "")))
part = msg.get_body(("plain",)) if msg.is_multipart() else msg
body = part.get_content()
rec.update({
    "subject": str(msg.get("Subject", "")),
    "subject_raw": next((v for k, v in msg.raw_items() if k.lower() == "subject"), ""),
    "from_name": name,
    "from_addr": addr,
    "from_display_name": (lambda a: a[0].display_name if a else "")(getattr(msg.get("From"), "addresses", ())),
    "from_raw": next((v for k, v in msg.raw_items() if k.lower() == "from"), ""),
    "to": [a for _, a in email.utils.getaddresses([str(v) for v in msg.get_all("To", [])])],
    "x_mailer": str(msg.get("X-Mailer", "")),
    "message_ids": [str(v) for v in msg.get_all("Message-ID", [])],
    "header_defects": sorted({k for k, v in msg.items() if getattr(v, "defects", None)}),
    "content_type": msg.get_content_type(),
    "body_type": part.get_content_type(),
    "charset": part.get_content_charset() or "",
    "body": body.replace("\r\n", "\n"),
    "longest_line": max(len(l) for l in raw.split(b"\r\n")),
    "raw_has_8bit_headers": any(b > 127 for b in raw.split(b"\r\n\r\n", 1)[0]),
})
print(json.dumps(rec, ensure_ascii=True))
