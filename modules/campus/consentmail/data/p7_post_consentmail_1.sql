-- Entitled persons: everyone to whom e-mail data was released, with the number of
-- profiles released to them. &where filters by the released profile (profile_id).
SELECT a.approval_id AS apid,
       CONCAT(p.name, ', ', p.vorname) AS fullname,
       p.email AS email,
       COUNT(*) AS anzahl
FROM (SELECT profile_id, approval_id FROM comm_approvals WHERE typ = 'email') a
JOIN profil p ON p.id = a.approval_id
&where
GROUP BY a.approval_id, p.name, p.vorname, p.email
ORDER BY fullname, apid
