"""Zip fixtures for the zip helper tests, written with Python's zipfile.

usage: makezips.py <folder> [name ...]   (without names: the small ones)
  plain.zip    a.txt, b.txt, sub/c.dat, sub/ (a folder entry)
  evil.zip     good.txt and an entry named "../evil.txt"
  absolute.zip good.txt and an entry named "/tmp/abs.txt"
  symlink.zip  good.txt and a symbolic link entry "link.txt" -> /etc/passwd
  bomb.zip     one entry of 3 MB of numbered lines (for the size cap)
  dupes.zip    a/list.txt, b/list.txt and other.txt: two entries, one name in the target
  broken.zip   good.txt and broken.txt, whose CRC does not match its content
and on request:
  dense.zip    good.txt and 16 MiB of zero bytes packed 1 : 1029
  liar.zip     good.txt and liar.bin, 20 MiB of zero bytes declared as 1,000 bytes
  wide.zip     good.txt and 80 MiB of zero bytes packed 1 : 229 (beyond the default limit)
"""
import stat
import struct
import sys
import zipfile

out = sys.argv[1]
wanted = sys.argv[2:]


def write(name, entries, level=None):
    if wanted and name not in wanted:
        return
    with zipfile.ZipFile(f"{out}/{name}", "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        for entry, data in entries:
            z.writestr(entry, data)


def patch(name, entry, field, value):
    """Sets a 4-byte field of entry in its local and its central header: "crc" or "size"."""
    if wanted and name not in wanted:
        return
    path = f"{out}/{name}"
    data = bytearray(open(path, "rb").read())
    key = entry.encode()
    for signature, name_at, offsets in ((b"PK\3\4", 30, {"crc": 14, "size": 22}),
                                        (b"PK\1\2", 46, {"crc": 16, "size": 24})):
        at = data.find(signature)
        while at >= 0:
            if data[at + name_at:at + name_at + len(key)] == key:
                struct.pack_into("<I", data, at + offsets[field], value)
            at = data.find(signature, at + 4)
    open(path, "wb").write(bytes(data))


def lines(count):
    return b"".join(b"Zeile %07d;Gemeinde;%05d\n" % (i, i * 7 % 99991) for i in range(count))


folder = zipfile.ZipInfo("sub/")
folder.external_attr = (stat.S_IFDIR | 0o755) << 16
write("plain.zip", [("a.txt", "alpha\n"), ("b.txt", "Grüße\n"), (folder, ""), ("sub/c.dat", "gamma\n")])
write("evil.zip", [("good.txt", "good\n"), ("../evil.txt", "evil\n")])
write("absolute.zip", [("good.txt", "good\n"), ("/tmp/abs.txt", "abs\n")])
link = zipfile.ZipInfo("link.txt")
link.create_system = 3
link.external_attr = (stat.S_IFLNK | 0o777) << 16
write("symlink.zip", [("good.txt", "good\n"), (link, "/etc/passwd")])
if not wanted:
    write("bomb.zip", [("lines.txt", lines(3 * 1024 * 1024 // 27 + 1)[:3 * 1024 * 1024])])
    write("dupes.zip", [("a/list.txt", "from a\n"), ("other.txt", "other\n"), ("b/list.txt", "from b\n")])
    write("broken.zip", [("good.txt", "new good\n"), ("broken.txt", "new broken\n")])
    patch("broken.zip", "broken.txt", "crc", 0x12345678)
if "dense.zip" in wanted:
    write("dense.zip", [("good.txt", "good\n"), ("zeros.bin", bytes(16 << 20))])
if "liar.zip" in wanted:
    write("liar.zip", [("good.txt", "good\n"), ("liar.bin", bytes(20 << 20))])
    patch("liar.zip", "liar.bin", "size", 1000)
if "wide.zip" in wanted:
    write("wide.zip", [("good.txt", "good\n"), ("zeros.bin", bytes(80 << 20))], level=1)
