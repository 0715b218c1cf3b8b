-- People of the campus system and their programmes of study.
CREATE TABLE profil (
  id            INT UNSIGNED NOT NULL PRIMARY KEY,
  name          VARCHAR(100) NOT NULL,
  vorname       VARCHAR(100) NOT NULL DEFAULT '',
  email         VARCHAR(255) NOT NULL DEFAULT '',
  geburtsdatum  DATE NULL,
  aktiv         TINYINT(1) NOT NULL DEFAULT 1,
  KEY ix_profil_name (name, vorname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE profil_studium (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  pid           INT UNSIGNED NOT NULL,
  studiengang   VARCHAR(255) NOT NULL,
  jahr          SMALLINT UNSIGNED NOT NULL,
  semester      TINYINT UNSIGNED NOT NULL DEFAULT 1,
  KEY ix_profil_studium_pid (pid),
  CONSTRAINT fk_profil_studium_profil FOREIGN KEY (pid) REFERENCES profil (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE profil_adresse (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  profile_id    INT UNSIGNED NOT NULL,
  strasse       VARCHAR(255) NOT NULL DEFAULT '',
  plz           VARCHAR(10) NOT NULL DEFAULT '',
  ort           VARCHAR(255) NOT NULL DEFAULT '',
  land          VARCHAR(100) NOT NULL DEFAULT 'Deutschland',
  kreis         VARCHAR(10) NULL,
  bundesland    VARCHAR(10) NULL,
  active        TINYINT(1) NOT NULL DEFAULT 1,
  KEY ix_profil_adresse_profile (profile_id),
  CONSTRAINT fk_profil_adresse_profil FOREIGN KEY (profile_id) REFERENCES profil (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
