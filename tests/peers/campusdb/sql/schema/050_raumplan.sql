-- Rooms and their bookings of the course plan: one row per event (day, time, room).
CREATE TABLE raum (
  id            INT UNSIGNED NOT NULL PRIMARY KEY,
  bezeichnung   VARCHAR(100) NOT NULL,
  gebaeude      VARCHAR(100) NOT NULL DEFAULT '',
  plaetze       INT UNSIGNED NOT NULL DEFAULT 0,
  UNIQUE KEY uq_raum_bezeichnung (bezeichnung)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE raum_termin (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  raum_id       INT UNSIGNED NOT NULL,
  datum         DATE NOT NULL,
  beginn        TIME NOT NULL,
  ende          TIME NOT NULL,
  titel         VARCHAR(255) NOT NULL,
  studiengang   VARCHAR(255) NOT NULL DEFAULT '',
  KEY ix_raum_termin_tag (datum, raum_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
