-- Released profiles: everyone who released e-mail data, with the number of persons
-- entitled to it. &where filters by the entitled person (approval_id).
SELECT a.profile_id AS apid,
       CONCAT(p.name, ', ', p.vorname) AS fullname,
       p.email AS email,
       COUNT(*) AS anzahl
FROM (SELECT profile_id, approval_id FROM comm_approvals WHERE typ = 'email') a
JOIN profil p ON p.id = a.profile_id
&where
GROUP BY a.profile_id, p.name, p.vorname, p.email
ORDER BY fullname, apid
