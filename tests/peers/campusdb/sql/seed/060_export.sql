-- Rows for the table export: limits, quotes, backslashes, line breaks, every byte, NULLs.
INSERT INTO export_typezoo (id, big_u, small_s, amount, ratio, real_f, day, clock, moment, changed, year_y,
                            flags, colour, tags, doc, note, label, fixed_bin, payload) VALUES
 (1, 18446744073709551615, -32768, -99999999999999.999999, 1.7976931348623157e308, 3.25,
  '2024-02-29', '-838:59:59', '2024-12-31 23:59:59.999', '2024-06-01 12:00:00', 2024,
  b'1010101010', 'grün', 'a,c''d',
  '{"name": "Jürgen \\"JJ\\" O''Neill", "list": [1, 2.5, null, true], "path": "C:\\\\temp"}',
  'Zeile 1\nZeile 2\r\nTab\there \\ Backslash \' Apostroph " Anführung \0 NUL; DROP TABLE `order`; --',
  'Özdemir, Ayşe 🎓', 0x00FF7F80, NULL),
 (2, 0, 32767, 0.000001, -0.0, -1.5e-10, '1000-01-01', '00:00:00', '1970-01-01 00:00:01.000', NULL, 1901,
  b'0', 'rot', '', '[]', '', '', 0x00000000, ''),
 (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (4, 42, 7, 12345.678900, 3.141592653589793, 0.1, '9999-12-31', '838:59:59', '9999-12-31 23:59:59.999',
  '2038-01-19 03:14:07', 2155, b'1111111111', 'blau', 'a,b,c''d', '{}', 'Robert''); DELETE FROM export_empty; --',
  '\\', 0xFFFFFFFF,
  UNHEX(CONCAT(
   '000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F',
   '202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F',
   '404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F',
   '606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F',
   '808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9F',
   'A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF',
   'C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF',
   'E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF')));

INSERT INTO `order` (`id`, `select`, `from`) VALUES
 (1, 'Bücher', 3), (2, 'it''s "quoted"', NULL), (3, 'a\\b', -1);

INSERT INTO `export_back``tick` (`id`, `na``me`) VALUES (1, 'back`tick'), (2, '``');
