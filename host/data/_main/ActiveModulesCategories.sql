-- Categories holding active modules, optionally restricted to one module group.
SELECT DISTINCT c.id, c.caption, -1 AS parentid
FROM categories c
INNER JOIN modules m ON m.catid = c.id
#join#
WHERE m.active = 1
ORDER BY c.caption
