-- Host database zentrive.db: tables and the rows a fresh installation needs.
-- Build it with:  sqlite3 zentrive.db < zentrive.sql   (then chmod 600: settings hold passwords)
-- Date-times are stored as local text "yyyy-mm-dd hh:nn:ss".

PRAGMA foreign_keys = OFF;
BEGIN TRANSACTION;

CREATE TABLE IF NOT EXISTS categories (
  id          INTEGER PRIMARY KEY,
  caption     TEXT,
  active      INTEGER DEFAULT 1
);

CREATE TABLE IF NOT EXISTS modules (
  id          INTEGER PRIMARY KEY,
  catid       INTEGER,
  moduletype  INTEGER DEFAULT 1,
  filename    TEXT,
  caption     TEXT,
  description TEXT,
  version     TEXT,
  active      INTEGER DEFAULT 0,
  noclose     INTEGER DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_modules_filename ON modules (filename);

CREATE TABLE IF NOT EXISTS settings (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  short        TEXT UNIQUE,
  caption      TEXT,
  settingstype TEXT,
  data         TEXT,
  active       INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS presets (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  moduleid    INTEGER,
  caption     TEXT,
  data        TEXT,
  stamp       DATETIME
);
CREATE INDEX IF NOT EXISTS idx_presets_moduleid ON presets (moduleid);

-- Group ids run 1, 2, 3, ... in query order: the group selector maps index i to id i.
CREATE TABLE IF NOT EXISTS groups (
  id          INTEGER PRIMARY KEY,
  caption     TEXT
);

CREATE TABLE IF NOT EXISTS modulegroups (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  groupid     INTEGER,
  moduleid    INTEGER
);
CREATE INDEX IF NOT EXISTS idx_modulegroups_group ON modulegroups (groupid, moduleid);

CREATE TABLE IF NOT EXISTS lastsettings (
  id          INTEGER PRIMARY KEY,
  data        TEXT
);

INSERT OR IGNORE INTO categories (id, caption, active) VALUES
  (10,  'Einstellungen',          1),
  (13,  'Module',                 1),
  (110, 'E-Mail',                 1),
  (113, 'Historie',               1),
  (114, 'Raumplanung',            1),
  (115, 'Dokumente',              1),
  (118, 'Export',                 1),
  (121, 'Datenquellen',           1),
  (123, 'Adressen',               1);

INSERT OR IGNORE INTO modules (id, catid, moduletype, filename, caption, description, version, active, noclose) VALUES
  (1002, 10,  1, 'mgmt_hub_setupdesk',   'Einstellungen',                     'Datenbank- und SSH-Verbindungen verwalten', '1.0', 1, 1),
  (1005, 13,  1, 'mgmt_plug_plugbase',   'Admin: Module einrichten',          'Module aktivieren, umbenennen und registrieren', '1.0', 1, 1),
  (2001, 110, 1, 'p7_post_consentmail',  'P7: Email-Freigaben',               'Freigaben von E-Mail-Adressen', '1.0', 1, 0),
  (2002, 118, 1, 'p7_dumps_gridshipper', 'P7: Tabellen exportieren / Backup', 'Tabellen exportieren und sichern', '1.0', 1, 0),
  (2004, 113, 1, 'p7_hist_lecturetrail', 'P7: LogView Veranstaltungen',       'Änderungsprotokoll der Veranstaltungen', '1.0', 1, 0),
  (2007, 114, 1, 'p7_plan_hallclash',    'P7: Raumkonflikte',                 'Doppelbelegungen von Räumen', '1.0', 1, 0),
  (2009, 115, 1, 'p7_print_paperforge',  'P7: Dokumente',                     'Dokumentliste', '1.0', 1, 0),
  (2012, 123, 1, 'p7_places_regionroll', 'P7: Unvollständige Adressen',       'Kreis- und Bundeslandschlüssel ergänzen', '1.0', 1, 0),
  (2016, 121, 1, 'p7_feeds_feedglance',  'P7: Datenquellen-Überblick',        'Überblick über die Datenquellen', '1.0', 1, 0);

INSERT OR IGNORE INTO groups (id, caption) VALUES (1, 'Favoriten');

COMMIT;
