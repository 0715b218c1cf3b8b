-- Further data sources: one with many rows, an empty one, one whose table is missing and one
-- whose table name would break out of a pasted identifier (a backtick and blanks).
INSERT INTO cms_datasrc (id, name, db_table) VALUES
  (3, 'Praktikumsbörse', 'praktika'),
  (4, 'Leere Liste', 'leer'),
  (5, 'Veranstaltungsarchiv (Tabelle fehlt)', 'veranstaltungen_alt'),
  (6, 'Zugangsdaten & Co.', 'alumni` UNION SELECT 42 -- x');

INSERT INTO cms_data_praktika (dsid, firma, ort) VALUES
  (3, 'Müller & Söhne GmbH', 'Köln'),
  (3, 'O''Connor Consulting', 'Düsseldorf'),
  (3, 'Straßenbau Weiß AG', 'Gießen'),
  (3, 'Bäckerei Öztürk', 'Bonn');
