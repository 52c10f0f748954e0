-- The organisation directory of the demo database: the fund and a few insurers and organisations.
INSERT INTO MCOD (COD, TIP, NAME) VALUES ('79', 'T', 'ТФОМС (демонстрация)');
INSERT INTO MCOD (COD, TIP, NAME) VALUES ('99002', 'S', 'СМО «Надежда» (демонстрация)');
INSERT INTO MCOD (COD, TIP, NAME) VALUES ('99005', 'S', 'СМО «Здоровье» (демонстрация)');
INSERT INTO MCOD (COD, TIP, NAME) VALUES ('610099', 'M', 'Городская больница № 1 (демонстрация)');
