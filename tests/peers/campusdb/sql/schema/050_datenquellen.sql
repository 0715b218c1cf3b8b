-- Data tables of further data sources (cms_datasrc itself comes earlier).
CREATE TABLE cms_data_praktika (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dsid          INT UNSIGNED NOT NULL,
  firma         VARCHAR(255) NOT NULL,
  ort           VARCHAR(255) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE cms_data_leer (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dsid          INT UNSIGNED NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
