-- Applicants of 2024 whose addresses lack district or state codes (address ids 7001-7012).
INSERT INTO profil (id, name, vorname, email, geburtsdatum) VALUES
  (7001, 'Bäcker', 'Jürgen', 'j.baecker@example.org', '2003-02-01'),
  (7002, 'O''Connor', 'Máire', 'm.oconnor@example.org', '2004-05-06'),
  (7003, 'Leer', 'Ohne', 'ohne.leer@example.org', '2004-01-01'),
  (7004, 'Straßmann', 'Gül', 'g.strassmann@example.org', '2002-09-09'),
  (7005, 'Zänker', 'Ole', 'o.zaenker@example.org', '2003-03-03'),
  (7006, 'Plus', 'Paula', 'p.plus@example.org', '2003-04-04'),
  (7007, 'Drescher', 'Dörte', 'd.drescher@example.org', '2002-12-12'),
  (7008, 'Fehler', 'Fritz', 'f.fehler@example.org', '2001-01-10'),
  (7009, 'Köhler', 'Inaktiv', 'i.koehler@example.org', '2000-10-10'),
  (7010, 'Hamburger', 'Hanna', 'h.hamburger@example.org', '2003-08-08'),
  (7011, 'Störfall', 'Sven', 's.stoerfall@example.org', '2002-07-07'),
  (7012, 'Unterföhringer', 'Uwe', 'u.unterfoehringer@example.org', '2003-06-06');

INSERT INTO profil_studium (pid, studiengang, jahr, semester) VALUES
  (7001, 'Soziale Arbeit (B.A.)', 2024, 1), (7002, 'Psychologie (M.Sc.)', 2024, 1),
  (7003, 'Soziale Arbeit (B.A.)', 2024, 1), (7004, 'Wirtschaftsinformatik (B.Sc.)', 2024, 1),
  (7005, 'Soziale Arbeit (B.A.)', 2024, 1), (7006, 'Psychologie (M.Sc.)', 2024, 1),
  (7007, 'Soziale Arbeit (B.A.)', 2024, 1), (7008, 'Psychologie (M.Sc.)', 2024, 1),
  (7009, 'Soziale Arbeit (B.A.)', 2024, 1), (7010, 'Gesundheitsökonomie (B.A.)', 2024, 1),
  (7011, 'Soziale Arbeit (B.A.)', 2024, 1), (7012, 'Psychologie (M.Sc.)', 2024, 1);

INSERT INTO profil_adresse (id, profile_id, strasse, plz, ort, land, kreis, bundesland, active) VALUES
  (7001, 7001, 'Marienplatz 1', '80331', 'München', 'Deutschland', NULL, NULL, 1),
  (7002, 7002, 'Jungfernstieg 2', '20095', 'Hamburg', 'Deutschland', NULL, NULL, 1),
  (7003, 7003, 'Ohneweg 3', '', 'Irgendwo', 'Deutschland', NULL, NULL, 1),
  (7004, 7004, 'Buchstabenweg 4', '12a', 'Berlin', 'Deutschland', NULL, NULL, 1),
  (7005, 7005, 'Großzahlstraße 5', '100000', 'Nirgendwo', 'Deutschland', '', '', 1),
  (7006, 7006, 'Vorzeichengasse 6', '+123', 'Plusdorf', 'Deutschland', NULL, NULL, 1),
  (7007, 7007, 'Neumarkt 7', ' 01067 ', 'Dresden', 'Deutschland', NULL, NULL, 1),
  (7008, 7008, 'Serverweg 8', '99500', 'Fehlerstadt', 'Deutschland', NULL, NULL, 1),
  (7009, 7009, 'Domkloster 9', '50667', 'Köln', 'Deutschland', NULL, NULL, 0),
  (7010, 7010, 'Rathausmarkt 10', '20095', 'Hamburg', 'Deutschland', NULL, NULL, 1),
  (7011, 7011, 'Störweg 11', '80331', 'München', 'Deutschland', NULL, NULL, 1),
  (7012, 7012, 'Bahnhofstraße 12', '85774', 'Unterföhring', 'Deutschland', '09184', NULL, 1);
