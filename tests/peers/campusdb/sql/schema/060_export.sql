-- Tables the table export must carry over unchanged: every column type of the campus
-- database, names that need quoting, an empty table and a view.
CREATE TABLE export_typezoo (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  big_u         BIGINT UNSIGNED NULL,
  small_s       SMALLINT NULL,
  amount        DECIMAL(20,6) NULL,
  ratio         DOUBLE NULL,
  real_f        FLOAT NULL,
  day           DATE NULL,
  clock         TIME NULL,
  moment        DATETIME(3) NULL,
  changed       TIMESTAMP NULL DEFAULT NULL,
  year_y        YEAR NULL,
  flags         BIT(10) NULL,
  colour        ENUM('rot','grün','blau') NULL,
  tags          SET('a','b','c''d') NULL,
  doc           JSON NULL,
  note          TEXT NULL,
  label         VARCHAR(200) NULL,
  fixed_bin     BINARY(4) NULL,
  payload       BLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `order` (
  `id`          INT NOT NULL PRIMARY KEY,
  `select`      VARCHAR(50) NOT NULL,
  `from`        INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE `export_back``tick` (
  `id`          INT NOT NULL PRIMARY KEY,
  `na``me`      VARCHAR(50) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE export_empty (
  id            INT NOT NULL PRIMARY KEY,
  name          VARCHAR(50) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE VIEW export_orderview AS SELECT `id`, `select` AS choice FROM `order` WHERE `from` IS NOT NULL;
