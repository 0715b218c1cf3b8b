-- Bookings of courses (profil_studium rows) whose participants the course log names.
INSERT INTO profil_studium (id, pid, studiengang, jahr, semester) VALUES
  (4011, 101, 'Betriebswirtschaftslehre (B.A.)', 2024, 1),
  (4012, 102, 'Soziale Arbeit (B.A.)', 2024, 1),
  (4013, 103, 'Psychologie (M.Sc.)', 2024, 1),
  (4014, 104, 'Wirtschaftsinformatik (B.Sc.)', 2024, 1),
  (4015, 106, 'Kindheitspädagogik (B.A.)', 2024, 1),
  (4016, 107, 'Betriebswirtschaftslehre (B.A.)', 2024, 1),
  (4017, 109, 'Wirtschaftsinformatik (B.Sc.)', 2024, 1),
  (4018, 110, 'Psychologie (M.Sc.)', 2024, 1);

-- Winter 2024 (term 1), summer 2025 (term 2), winter 2025 (term 1).
INSERT INTO course (id, nummer, jahr, term, de, en) VALUES
  (501, 'BWL-101', 2024, 1, 'Einführung in die Betriebswirtschaftslehre', 'Introduction to Business'),
  (502, 'PSY-210', 2024, 1, 'Wahrnehmung und Gedächtnis – Übung', 'Perception and Memory'),
  (503, 'SOZ-330', 2024, 1, 'Grundlagen der Sozialen Arbeit: „Praxis & Theorie“', ''),
  (504, 'WI-120', 2024, 1, 'Datenbanken für Wirtschaftsinformatiker', 'Databases'),
  (511, 'BWL-201', 2025, 2, 'Kosten- und Leistungsrechnung', 'Cost Accounting'),
  (512, 'KP-110', 2025, 2, 'Frühkindliche Bildung im Überblick', ''),
  (521, 'PSY-310', 2025, 1, 'Klinische Psychologie für Fortgeschrittene', '');

-- Course 501: plain entries, one removal of two participants, one addition of one, an unknown
-- booking, vals that are no object or no JSON at all, and a long text that must not be cut.
INSERT INTO course_log (id, course_id, stamp, author, typ, werte, vals, profile_id) VALUES
  (7001, 501, '2024-10-01 08:15:00', 'Jürgen Müller', 'Kurs angelegt', 'Titel: Einführung in die Betriebswirtschaftslehre', '{"title":"Einführung in die Betriebswirtschaftslehre"}', 101),
  (7002, 501, '2024-10-01 09:30:00', 'Änne Schröder', 'Raum geändert', 'Raum: H 1.04 → Hörsaal Süd', '{"room":{"old":"H 1.04","new":"Hörsaal Süd"}}', 102),
  (7003, 501, '2024-10-02 11:00:00', 'Siobhán O''Neill', 'Teilnehmer entfernt', 'Zwei Teilnehmer entfernt', '{"bookingIds":[4011,4012]}', 103),
  (7004, 501, '2024-10-02 11:05:00', 'Siobhán O''Neill', 'Teilnehmer hinzugefügt', 'Ein Teilnehmer hinzugefügt', '{"bookingIds":[4013]}', 103),
  (7005, 501, '2024-10-03 14:00:00', 'Björn Weiß', 'Teilnehmer hinzugefügt', 'Unbekannte Buchung', '{"bookingIds":[999999]}', 104),
  (7006, 501, '2024-10-03 15:00:00', 'Björn Weiß', 'Notiz', 'Liste statt Objekt', '[4014,4015]', 104),
  (7007, 501, '2024-10-03 15:10:00', 'Björn Weiß', 'Notiz', 'Kein JSON', 'bookingIds: 4014', 104),
  (7008, 501, '2024-10-04 10:00:00', 'Käthe Groß', 'Beschreibung geändert', CONCAT('Beschreibung: ', REPEAT('Lange Beschreibung mit Umlauten äöü ß. ', 40)), '{"description":"lang"}', 106),
  (7009, 501, '2024-10-04 10:30:00', 'Käthe Groß', 'Teilnehmer hinzugefügt', 'Drei Teilnehmer, einer unbekannt', '{"bookingIds":[4015,4016,888888]}', NULL);

-- Course 502: a log without any booking entry.
INSERT INTO course_log (id, course_id, stamp, author, typ, werte, vals, profile_id) VALUES
  (7101, 502, '2024-09-20 12:00:00', 'Ayşe Özdemir', 'Kurs angelegt', 'Titel gesetzt', '{"title":"Wahrnehmung"}', 107),
  (7102, 502, '2024-09-21 12:00:00', 'Ayşe Özdemir', 'Termin geändert', 'Mo 10:00 → Di 12:00', '{"schedule":"Di 12:00"}', 107);

-- Course 503: a few hundred entries over a month; every tenth removes or adds bookings.
INSERT INTO course_log (course_id, stamp, author, typ, werte, vals, profile_id)
SELECT 503,
       '2024-10-01 08:00:00' + INTERVAL (seq * 97) MINUTE,
       ELT(1 + seq % 4, 'Jürgen Müller', 'Änne Schröder', 'Günther Fuchs', 'Sophie Lehmann'),
       CASE WHEN seq % 20 = 0 THEN 'Teilnehmer entfernt'
            WHEN seq % 10 = 0 THEN 'Teilnehmer hinzugefügt'
            ELSE ELT(1 + seq % 3, 'Raum geändert', 'Termin geändert', 'Beschreibung geändert') END,
       CONCAT('Änderung Nr. ', seq),
       CASE WHEN seq % 10 = 0 THEN CONCAT('{"bookingIds":[', 4011 + seq % 8, ',', 4011 + (seq + 3) % 8, ']}')
            ELSE CONCAT('{"nr":', seq, '}') END,
       101 + seq % 10
FROM seq_1_to_320;

-- Two courses in the semester of the day the database is loaded (the demo starts on them);
-- 531 carries a copy of course 501's log, moved to the last days.
INSERT INTO course (id, nummer, jahr, term, de, en)
SELECT 530 + n, ELT(n, 'STAT-100', 'ÖKO-200'),
       IF(CURDATE() < MAKEDATE(YEAR(CURDATE()), 1) + INTERVAL 2 MONTH + INTERVAL 14 DAY, YEAR(CURDATE()) - 1, YEAR(CURDATE())),
       IF(CURDATE() >= MAKEDATE(YEAR(CURDATE()), 1) + INTERVAL 2 MONTH + INTERVAL 14 DAY
          AND CURDATE() < MAKEDATE(YEAR(CURDATE()), 1) + INTERVAL 9 MONTH, 2, 1),
       ELT(n, 'Statistik für Sozialwissenschaften', 'Ökonomie der Gesundheit – Grundkurs'), ''
FROM (SELECT 1 AS n UNION ALL SELECT 2) k;

INSERT INTO course_log (course_id, stamp, author, typ, werte, vals, profile_id)
SELECT 531, stamp + INTERVAL DATEDIFF(CURDATE(), '2024-10-05') DAY, author, typ, werte, vals, profile_id
FROM course_log WHERE course_id = 501 ORDER BY id;
