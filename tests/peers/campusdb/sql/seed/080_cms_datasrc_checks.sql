-- Data sources whose db_table the program must refuse or cannot find.
INSERT INTO cms_datasrc (id, name, db_table) VALUES
  (80, 'Feindlicher Tabellenname', 'alumni` WHERE 1=1; DROP TABLE cms_datasrc; -- '),
  (81, 'Tabelle fehlt', 'gibt_es_nicht');
