-- Templates of the document generator, one area (document type) each.
CREATE TABLE dokument_typ (
  id            INT UNSIGNED NOT NULL PRIMARY KEY,
  bezeichnung   VARCHAR(100) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE dokument_vorlage (
  id                      INT UNSIGNED NOT NULL PRIMARY KEY,
  label                   VARCHAR(255) NOT NULL,
  type                    INT UNSIGNED NOT NULL,
  has_community           TINYINT(1) NOT NULL DEFAULT 0,
  deleted                 TINYINT(1) NOT NULL DEFAULT 0,
  last_change             DATETIME NULL,
  active                  TINYINT(1) NOT NULL DEFAULT 1,
  is_application_enabled  TINYINT(1) NOT NULL DEFAULT 0,
  KEY ix_dokument_vorlage_type (type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
