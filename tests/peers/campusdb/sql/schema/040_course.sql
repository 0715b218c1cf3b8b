-- Courses per semester and the change log the campus system keeps for each course.
-- term: 1 = winter semester, 2 = summer semester; jahr: the year the semester starts in.
CREATE TABLE course (
  id            INT UNSIGNED NOT NULL PRIMARY KEY,
  nummer        VARCHAR(20) NOT NULL,
  jahr          SMALLINT UNSIGNED NOT NULL,
  term          TINYINT UNSIGNED NOT NULL,
  de            VARCHAR(255) NOT NULL,
  en            VARCHAR(255) NOT NULL DEFAULT '',
  KEY ix_course_semester (jahr, term)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- vals: the changed values as JSON text, as the campus system writes it (not checked here,
-- so a broken text can be stored); {"bookingIds": [..]} names the bookings of the entry.
CREATE TABLE course_log (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  course_id     INT UNSIGNED NOT NULL,
  stamp         DATETIME NOT NULL,
  author        VARCHAR(200) NOT NULL DEFAULT '',
  typ           VARCHAR(100) NOT NULL,
  werte         TEXT NULL,
  vals          LONGTEXT NULL,
  profile_id    INT UNSIGNED NULL,
  KEY ix_course_log_course (course_id, stamp)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
