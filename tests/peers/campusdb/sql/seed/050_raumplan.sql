INSERT INTO raum (id, bezeichnung, gebaeude, plaetze) VALUES
  (1, 'O''Brien''s Hall', 'Gästehaus', 120),
  (2, 'Hörsaal 1', 'Gebäude A', 300),
  (3, 'Seminarraum 2.14', 'Gebäude B', 30),
  (4, 'Labor Ä-104', 'Gebäude C', 16),
  (5, 'Aula', 'Hauptgebäude', 500);

-- Fixed days in March 2024 (the tests' range).
INSERT INTO raum_termin (raum_id, datum, beginn, ende, titel, studiengang) VALUES
  -- 2024-03-04: O'Brien's Hall booked three times, two of them overlapping with the third
  (1, '2024-03-04', '09:00', '10:30', 'Einführung in die Soziologie', 'Soziologie B.A.'),
  (1, '2024-03-04', '10:00', '11:30', 'Übung Statistik I', 'Psychologie B.Sc.'),
  (1, '2024-03-04', '11:00', '12:00', 'Sprechstunde Prüfungsamt', ''),
  (1, '2024-03-04', '14:00', '15:00', 'Kolloquium', 'Soziologie M.A.'),
  -- 2024-03-04: Hörsaal 1 twice, back to back (no conflict)
  (2, '2024-03-04', '08:00', '10:00', 'Mathematik für Ökonomen', 'BWL B.Sc.'),
  (2, '2024-03-04', '10:00', '12:00', 'Grundlagen der Informatik', 'Informatik B.Sc.'),
  -- 2024-03-05: Seminarraum 2.14 double booked
  (3, '2024-03-05', '12:00', '14:00', 'Deutsch als Fremdsprache "Mittelstufe"', 'Sprachenzentrum'),
  (3, '2024-03-05', '13:00', '14:30', 'Französisch A2', 'Sprachenzentrum'),
  -- 2024-03-12: Labor Ä-104 double booked all day
  (4, '2024-03-12', '08:00', '16:00', 'Praktikum Organische Chemie', 'Chemie B.Sc.'),
  (4, '2024-03-12', '09:00', '11:00', 'Sicherheitsunterweisung', 'Chemie B.Sc.'),
  -- 2024-04-02: outside March
  (5, '2024-04-02', '10:00', '12:00', 'Semestereröffnung', ''),
  (5, '2024-04-02', '11:00', '13:00', 'Empfang der Erstsemester', '');

-- Days after today, so the demo's default range (today to a month ahead) shows conflicts.
INSERT INTO raum_termin (raum_id, datum, beginn, ende, titel, studiengang) VALUES
  (1, CURDATE() + INTERVAL 2 DAY, '09:15', '10:45', 'Vorlesung Makroökonomie', 'VWL B.Sc.'),
  (1, CURDATE() + INTERVAL 2 DAY, '10:00', '11:30', 'Tutorium Makroökonomie', 'VWL B.Sc.'),
  (2, CURDATE() + INTERVAL 5 DAY, '14:00', '16:00', 'Ringvorlesung "Stadt & Land"', 'Studium generale'),
  (2, CURDATE() + INTERVAL 5 DAY, '15:30', '17:00', 'Fachschaftsversammlung', ''),
  (2, CURDATE() + INTERVAL 5 DAY, '16:30', '18:00', 'Orchesterprobe', 'Hochschulsport & Kultur'),
  (3, CURDATE() + INTERVAL 9 DAY, '08:30', '10:00', 'Latein für Historiker', 'Geschichte B.A.'),
  (3, CURDATE() + INTERVAL 9 DAY, '09:45', '11:15', 'Quellenkunde', 'Geschichte B.A.'),
  (5, CURDATE() + INTERVAL 20 DAY, '18:00', '22:00', 'Absolventenfeier', ''),
  (5, CURDATE() + INTERVAL 20 DAY, '19:00', '20:00', 'Jubiläumskonzert', '');
