-- Short names of the active settings rows matching the pattern bound to :short (LIKE), in id order.
SELECT short
  FROM settings
 WHERE active = 1
   AND short LIKE :short
 ORDER BY id
