"""Zip fixtures for the zip helper tests, written with Python's zipfile.

usage: makezips.py <folder>
  plain.zip    a.txt, b.txt, sub/c.dat, sub/ (a folder entry)
  evil.zip     good.txt and an entry named "../evil.txt"
  absolute.zip good.txt and an entry named "/tmp/abs.txt"
  symlink.zip  good.txt and a symbolic link entry "link.txt" -> /etc/passwd
  bomb.zip     one entry of 3 MB of zero bytes (for the size cap)
"""
import stat
import sys
import zipfile

out = sys.argv[1]


def write(name, entries):
    with zipfile.ZipFile(f"{out}/{name}", "w", zipfile.ZIP_DEFLATED) as z:
        for entry, data in entries:
            if isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, data)
            else:
                z.writestr(entry, data)


folder = zipfile.ZipInfo("sub/")
folder.external_attr = (stat.S_IFDIR | 0o755) << 16
write("plain.zip", [("a.txt", "alpha\n"), ("b.txt", "Grüße\n"), (folder, ""), ("sub/c.dat", "gamma\n")])
write("evil.zip", [("good.txt", "good\n"), ("../evil.txt", "evil\n")])
write("absolute.zip", [("good.txt", "good\n"), ("/tmp/abs.txt", "abs\n")])
link = zipfile.ZipInfo("link.txt")
link.create_system = 3
link.external_attr = (stat.S_IFLNK | 0o777) << 16
write("symlink.zip", [("good.txt", "good\n"), (link, "/etc/passwd")])
write("bomb.zip", [("zeros.bin", b"\0" * (3 * 1024 * 1024))])
