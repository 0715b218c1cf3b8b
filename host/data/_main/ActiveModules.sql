-- Active modules with their favourite flag (group 1), optionally restricted to one module group.
SELECT DISTINCT m.id, m.catid, m.caption,
  CASE WHEN EXISTS (SELECT 1 FROM modulegroups f WHERE f.groupid = 1 AND f.moduleid = m.id) THEN 1 ELSE 0 END AS fav,
  '' AS connections
FROM modules m
#join#
WHERE m.active = 1
ORDER BY m.caption
