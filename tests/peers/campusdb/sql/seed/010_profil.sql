INSERT INTO profil (id, name, vorname, email, geburtsdatum) VALUES
  (101, 'Müller', 'Jürgen', 'juergen.mueller@example.org', '1999-04-12'),
  (102, 'Schröder', 'Änne', 'aenne.schroeder@example.org', '2000-11-03'),
  (103, 'O''Neill', 'Siobhán', 'siobhan.oneill@example.org', '1998-02-27'),
  (104, 'Weiß', 'Björn', 'bjoern.weiss@example.org', '2001-07-19'),
  (105, 'D''Angelo', 'Lukas', 'lukas.dangelo@example.org', '1997-09-30'),
  (106, 'Groß', 'Käthe', 'kaethe.gross@example.org', '2002-01-08'),
  (107, 'Özdemir', 'Ayşe', 'ayse.oezdemir@example.org', '1999-12-24'),
  (108, 'Fuchs', 'Günther', 'guenther.fuchs@example.org', '1985-05-05'),
  (109, 'Brückner', 'Maximilian', 'max.brueckner@example.org', '2000-03-14'),
  (110, 'Lehmann', 'Sophie', 'sophie.lehmann@example.org', '2001-10-01');

INSERT INTO profil_studium (pid, studiengang, jahr, semester) VALUES
  (101, 'Betriebswirtschaftslehre (B.A.)', 2022, 1),
  (102, 'Soziale Arbeit (B.A.)', 2023, 2),
  (103, 'Psychologie (M.Sc.)', 2021, 1),
  (104, 'Wirtschaftsinformatik (B.Sc.)', 2024, 1),
  (105, 'Gesundheitsökonomie (B.A.)', 2022, 2),
  (106, 'Kindheitspädagogik (B.A.)', 2023, 1),
  (107, 'Betriebswirtschaftslehre (B.A.)', 2021, 1),
  (109, 'Wirtschaftsinformatik (B.Sc.)', 2022, 1),
  (110, 'Psychologie (M.Sc.)', 2024, 2);

INSERT INTO profil_adresse (profile_id, strasse, plz, ort, land, kreis, bundesland) VALUES
  (101, 'Königsallee 12', '40212', 'Düsseldorf', 'Deutschland', '05111', '05'),
  (102, 'Große Straße 3', '49074', 'Osnabrück', 'Deutschland', NULL, NULL),
  (103, 'Am Mühlbach 7', '97070', 'Würzburg', 'Deutschland', '09663', NULL),
  (104, 'Schloßstraße 1', '01067', 'Dresden', 'Deutschland', NULL, NULL),
  (105, 'Via Roma 5', '00184', 'Roma', 'Italien', NULL, NULL);
