-- Areas (document types) with their number of documents. #active# is bound: empty counts
-- every template that is not deleted, a value counts only those with that active flag.
SELECT t.id AS typeid,
       t.bezeichnung AS typestr,
       COUNT(d.id) AS anzahl
FROM dokument_typ t
JOIN dokument_vorlage d ON d.type = t.id
                       AND d.deleted = 0
                       AND (CAST(#active# AS CHAR) = '' OR d.active = #active#)
GROUP BY t.id, t.bezeichnung
ORDER BY t.bezeichnung
