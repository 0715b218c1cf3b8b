INSERT INTO cms_datasrc (id, name, db_table) VALUES
  (1, 'Alumni-Netzwerk', 'alumni'),
  (2, 'Förderverein (ohne Tabelle)', NULL);

INSERT INTO cms_data_alumni (dsid, profile_id, bemerkung) VALUES
  (1, 108, 'Jahrgang 2010, Mentor für Erstsemester'),
  (1, 103, 'Möchte über Veranstaltungen informiert werden');
