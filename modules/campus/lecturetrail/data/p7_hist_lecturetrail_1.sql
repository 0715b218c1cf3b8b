-- The change log of one course (its id filled in by the program as an integer), newest first.
-- profid: the profile the entry concerns; entrytype 1 marks an entry of the log itself.
SELECT l.id,
       l.id AS logid,
       l.stamp,
       c.de AS title,
       l.author,
       l.typ,
       l.werte,
       l.vals,
       l.profile_id AS profid,
       1 AS entrytype
FROM course_log l
JOIN course c ON c.id = l.course_id
WHERE l.course_id = %courseid%
ORDER BY l.stamp DESC, l.id
