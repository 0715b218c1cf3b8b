-- Every event of one day (#Date#) in one room (#Room#, by its name; both bound).
SELECT t.datum AS date,
       t.beginn AS start_time,
       t.ende AS end_time,
       t.titel AS title,
       t.studiengang AS program
FROM raum_termin t
JOIN raum r ON r.id = t.raum_id
WHERE t.datum = #Date#
  AND r.bezeichnung = #Room#
ORDER BY t.beginn, t.ende, t.titel
