-- Every document template that is not deleted; #active# (bound) as in the area list.
SELECT d.id, d.label, d.has_community, d.deleted, d.last_change, d.type, d.active,
       d.is_application_enabled
FROM dokument_vorlage d
WHERE d.deleted = 0
  AND (CAST(#active# AS CHAR) = '' OR d.active = #active#)
ORDER BY d.type, d.label
