INSERT INTO dokument_typ (id, bezeichnung) VALUES
  (0, 'Abgabe'), (1, 'Profil'), (2, 'Buchung'), (3, 'Zeugnis'), (5, 'Kurs'),
  (6, 'Lehrauftrag'), (7, 'Prüfung'), (9, 'Fachbeschreibung'), (12, 'Sonstiges');

INSERT INTO dokument_vorlage (id, label, type, has_community, deleted, last_change, active, is_application_enabled) VALUES
  (1, 'Studienbescheinigung', 1, 0, 0, '2024-02-01 09:30:00', 1, 0),
  (2, 'Adressblatt für Ämter', 1, 1, 0, '2024-01-15 14:00:00', 1, 1),
  (3, 'Profil (alt)', 1, 0, 0, '2019-05-02 08:00:00', 0, 0),
  (4, 'Hausarbeit – Deckblatt', 0, 0, 0, '2024-03-01 12:00:00', 1, 0),
  (5, 'Eidesstattliche Erklärung', 0, 0, 0, '2023-10-10 10:10:00', 1, 1),
  (6, 'Buchungsbestätigung', 2, 0, 0, '2024-02-20 16:45:00', 1, 0),
  (7, 'Zeugnis Bachelor', 3, 0, 0, '2024-01-31 11:00:00', 1, 0),
  (8, 'Zeugnis Master', 3, 0, 0, '2024-01-31 11:05:00', 1, 0),
  (9, 'Transcript of Records', 3, 1, 0, '2024-02-02 13:00:00', 1, 0),
  (10, 'Kursübersicht', 5, 0, 0, '2023-12-12 09:00:00', 1, 0),
  (11, 'Lehrauftrag Honorar', 6, 0, 0, '2024-02-28 15:00:00', 1, 0),
  (12, 'Prüfungsprotokoll', 7, 0, 0, '2024-03-03 08:15:00', 1, 0),
  (13, 'Modulbeschreibung', 9, 1, 0, '2024-01-05 10:00:00', 1, 0),
  (14, 'Sonstiges: Raumplan „O''Brien''s Hall“', 12, 0, 0, '2024-03-04 17:00:00', 1, 0);
