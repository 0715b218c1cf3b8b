-- Addresses of applicants without district or state codes: no tables of their own, the rows
-- live in profil, profil_studium and profil_adresse (see seed/070_regionroll.sql).
SELECT 1;
