CREATE EXCEPTION DUPLICNOSSNUM 'Nosso Numero duplicado na Tabela';
