-- Data sources of the content system; each names its data table cms_data_<db_table>.
CREATE TABLE cms_datasrc (
  id            INT UNSIGNED NOT NULL PRIMARY KEY,
  name          VARCHAR(255) NOT NULL,
  db_table      VARCHAR(64) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE cms_data_alumni (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dsid          INT UNSIGNED NOT NULL,
  profile_id    INT UNSIGNED NULL,
  bemerkung     VARCHAR(255) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
