-- Addresses in Germany of the applicants of one year that lack the district or the state code.
SELECT p.id AS apid,
       p.name AS lastname,
       p.vorname AS firstname,
       a.ort AS ort,
       a.plz AS plz,
       a.kreis AS Kreis,
       a.bundesland AS bundesland,
       a.land AS land,
       s.studiengang AS studiengang,
       a.active AS active,
       a.id AS pfid
  FROM profil_adresse a
  JOIN profil p ON p.id = a.profile_id
  JOIN profil_studium s ON s.pid = p.id AND s.jahr = #jahr#
 WHERE a.land = 'Deutschland'
   AND (a.kreis IS NULL OR a.kreis = '' OR a.bundesland IS NULL OR a.bundesland = '')
 ORDER BY p.name, p.vorname, a.id
