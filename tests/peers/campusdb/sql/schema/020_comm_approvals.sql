-- Releases of contact data: the person profile_id lets the person approval_id see
-- its data of the kind typ ("email", later others).
CREATE TABLE comm_approvals (
  id            INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  typ           VARCHAR(20) NOT NULL DEFAULT 'email',
  profile_id    INT UNSIGNED NOT NULL,
  approval_id   INT UNSIGNED NOT NULL,
  created       DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY ux_comm_approvals (typ, profile_id, approval_id),
  KEY ix_comm_approvals_approval (approval_id),
  CONSTRAINT fk_comm_approvals_profile FOREIGN KEY (profile_id) REFERENCES profil (id),
  CONSTRAINT fk_comm_approvals_approval FOREIGN KEY (approval_id) REFERENCES profil (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
