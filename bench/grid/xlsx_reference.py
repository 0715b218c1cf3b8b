# The reference: python3-xlsxwriter (constant memory) writing the rows grid_bench exports.
import datetime, sys, time, xlsxwriter
n = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
path = sys.argv[2] if len(sys.argv) > 2 else "/tmp/grid_reference.xlsx"
cities = ["Aachen", "Bonn", "Köln", "Düsseldorf", "Essen", "Münster", "Siegen"]
base = datetime.datetime(1970, 1, 1)
t0 = time.perf_counter()
wb = xlsxwriter.Workbook(path, {"constant_memory": True})
ws = wb.add_worksheet("Daten")
bold = wb.add_format({"bold": True})
date = wb.add_format({"num_format": "dd.mm.yyyy"})
ws.write_row(0, 0, ["id", "name", "city", "age", "score", "active", "born", "note", "points", "rate"], bold)
for i in range(n):
    r = i + 1
    ws.write_number(r, 0, i + 1)
    ws.write_string(r, 1, "Name %d" % ((i * 7919) % 100000))
    ws.write_string(r, 2, cities[i % 7])
    ws.write_number(r, 3, 18 + i % 60)
    ws.write_number(r, 4, (i % 1000) / 8.0)
    ws.write_boolean(r, 5, i % 3 == 0)
    ws.write_datetime(r, 6, base + datetime.timedelta(days=i % 15000), date)
    ws.write_string(r, 7, "Bemerkung zu Datensatz %d" % i)
    ws.write_number(r, 8, i % 977)
    ws.write_number(r, 9, i / 3.0)
wb.close()
print("python3-xlsxwriter (%d rows x 10): %8.1f ms" % (n, (time.perf_counter() - t0) * 1000))
