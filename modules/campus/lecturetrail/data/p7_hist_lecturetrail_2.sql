-- The courses of one semester: jahr is the year the semester starts in, term 1 the winter
-- and 2 the summer semester (both filled in by the program as integers).
SELECT c.id AS kid, c.nummer, c.de
FROM course c
WHERE c.jahr = %jahr% AND c.term = %term%
ORDER BY c.de, c.id
