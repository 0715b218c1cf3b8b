-- Days and rooms with overlapping bookings between #DateFrom# and #DateTo# (bound dates).
-- One row per day and room; columns starting with "_" stay hidden in the grid.
SELECT t1.datum AS Datum,
       r.bezeichnung AS Raum,
       r.gebaeude AS `Gebäude`,
       COUNT(DISTINCT t1.id) AS Termine,
       TIME_FORMAT(MIN(t1.beginn), '%H:%i') AS `Erster Beginn`,
       TIME_FORMAT(MAX(t1.ende), '%H:%i') AS `Letztes Ende`,
       r.id AS _raum_id
FROM raum_termin t1
JOIN raum_termin t2 ON t2.raum_id = t1.raum_id
                   AND t2.datum = t1.datum
                   AND t2.id <> t1.id
                   AND t2.beginn < t1.ende
                   AND t1.beginn < t2.ende
JOIN raum r ON r.id = t1.raum_id
WHERE t1.datum BETWEEN #DateFrom# AND #DateTo#
GROUP BY t1.datum, r.id, r.bezeichnung, r.gebaeude
ORDER BY t1.datum, r.bezeichnung
