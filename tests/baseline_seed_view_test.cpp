// The thirteen host-application tables that the shop floor uses, the rows a
// new database starts with, and the view OP_CADPNEU_COMPLETO, read back from a
// database that the program created. The migration starts from exactly this
// state (it reads VER_CV 0 from the seed row of OP_PARAM), and the host
// application reads the view column by column.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/catalog.h"
#include "tests/support/testdb.h"

namespace {

using Value = std::optional<std::string>;

using catalog::ExpectedColumn;

// In column order within each table.
const ExpectedColumn kHostColumns[] = {
    {"NUCLEOS", "COD_NUCLEO", "NUMERIC(5,0)", true, nullptr},
    {"NUCLEOS", "DESCRICAO", "VARCHAR(200)", false, nullptr},
    {"NUCLEOS", "STATUS", "CHAR(1)", false, nullptr},

    {"LOG_PNEU", "COD_LOG", "NUMERIC(5,0)", true, nullptr},
    {"LOG_PNEU", "COD_PNEU", "COD_PNEU", false, nullptr},
    {"LOG_PNEU", "ACAO", "VARCHAR(100)", true, nullptr},
    {"LOG_PNEU", "OPER", "COD_OPERACAO", true, nullptr},
    {"LOG_PNEU", "COD_ID_OPER", "NUMERIC(5,0)", true, nullptr},
    {"LOG_PNEU", "OPERADOR", "VARCHAR(20)", true, nullptr},
    {"LOG_PNEU", "DATA", "DATE", true, nullptr},
    {"LOG_PNEU", "HORA", "TIME", true, nullptr},

    {"ITEM", "CODITEM", "COD_PRODUTO", true, nullptr},
    {"ITEM", "DESCRICAO", "DESCRICAO", false, nullptr},
    {"ITEM", "DESCNUM", "COD_PRODUTO", false, nullptr},
    {"ITEM", "CDTRIBI", "CD_TRIB", false, nullptr},
    {"ITEM", "CODTRIBUT", "COD_TRIBUTARIO", false, nullptr},
    {"ITEM", "RED_ITM", "TX_REDUCAO", false, nullptr},
    {"ITEM", "TP_PRODUTO", "TP_PRODUTO", false, nullptr},
    {"ITEM", "GRUPO", "COD_GRUPO", false, nullptr},
    {"ITEM", "UNIDADE", "UNIDADE", false, nullptr},
    {"ITEM", "QTD_CAIXA", "QTDE", false, nullptr},
    {"ITEM", "ESTMINIMO", "QTDE", false, nullptr},
    {"ITEM", "ESTMAXIMO", "QTDE", false, nullptr},
    {"ITEM", "VENDANORM", "VR_UNITARIO", false, nullptr},
    {"ITEM", "VENDAX", "VR_UNITARIO", false, nullptr},
    {"ITEM", "PRECO_ENT", "VR_UNITARIO", false, nullptr},
    {"ITEM", "PRECO_MIN", "VR_UNITARIO", false, nullptr},
    {"ITEM", "PRECO_MAX", "VR_UNITARIO", false, nullptr},
    {"ITEM", "PESO_LIQ", "PESO", false, nullptr},
    {"ITEM", "PESO_BRU", "PESO", false, nullptr},
    {"ITEM", "DT_BAL", "DATA", false, nullptr},
    {"ITEM", "BALANCO", "SIM_NAO_NPADRAO", false, nullptr},
    {"ITEM", "MARG_LUCRO", "VALORES", false, nullptr},
    {"ITEM", "CLASFISC", "COD_FISCAL", false, nullptr},
    {"ITEM", "TMPCOBER", "DECIMAL(5,0)", false, nullptr},
    {"ITEM", "COD_CFO", "COD_FISCAL", false, nullptr},
    {"ITEM", "CFO_DEV", "COD_FISCAL", false, nullptr},
    {"ITEM", "COD_IPI", "CHAR(2)", false, nullptr},
    {"ITEM", "COD_OBS", "COD_OBS", false, nullptr},
    {"ITEM", "COD2_OBS", "COD_OBS", false, nullptr},
    {"ITEM", "TPPRO_ITM", "CHAR(1)", false, nullptr},
    {"ITEM", "PRODAG_ITM", "VARCHAR(14)", false, nullptr},
    {"ITEM", "CONVME_ITM", "CHAR(1)", false, nullptr},
    {"ITEM", "CUBAG_ITM", "DECIMAL(7,3)", false, nullptr},
    {"ITEM", "ICMS_EST", "COD_ESTADO", false, nullptr},
    {"ITEM", "ICMS_FEST", "COD_ESTADO", false, nullptr},
    {"ITEM", "LOCALIZA", "VARCHAR(20)", false, nullptr},
    {"ITEM", "FABRICANTE", "COD_FAB", false, nullptr},
    {"ITEM", "APLICACAO", "COD_APLICACAO", false, nullptr},
    {"ITEM", "COM_AV_ITM", "TX_COMISSAO", false, nullptr},
    {"ITEM", "COM_AP_ITM", "TX_COMISSAO", false, nullptr},
    {"ITEM", "CPRO_EST", "CHAR(1)", false, nullptr},
    {"ITEM", "CODFOR_EST", "COD_FORMULA", false, nullptr},
    {"ITEM", "DESC_MAX", "VR_DESCONTO", false, nullptr},
    {"ITEM", "USUARIO", "USUARIO", false, nullptr},
    {"ITEM", "STATUS_ITM", "CHAR(1)", false, nullptr},
    {"ITEM", "VALID_PRO", "DATA", false, nullptr},
    {"ITEM", "QTDE_COMP", "NUMERIC(3,0)", false, nullptr},
    {"ITEM", "TX_MVA", "TX_REDUCAO", false, nullptr},
    {"ITEM", "C_MERCOSUL", "COD_MERCOSUL", false, nullptr},
    {"ITEM", "COD_NCM", "CHAR(8)", false, nullptr},
    {"ITEM", "COD_ANP", "CHAR(9)", false, nullptr},
    {"ITEM", "COD_PIS", "COD_PIS", false, nullptr},
    {"ITEM", "COD_COFINS", "COD_COFINS", false, nullptr},
    {"ITEM", "ALQINT_MVA", "NUMERIC(6,2)", false, nullptr},
    {"ITEM", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},
    {"ITEM", "REDST_ITM", "TX_REDUCAO", false, nullptr},
    {"ITEM", "PRODP_ITM", "PROP_TER", false, nullptr},
    {"ITEM", "TRUC_ITM", "TRUC_ARRE", false, nullptr},
    {"ITEM", "MOV_EST", "MOV_ESTOQUE", false, nullptr},
    {"ITEM", "COD_TIPI", "CODTIPI", false, "''"},
    {"ITEM", "COD_GEN", "CHAR(2)", false, nullptr},
    {"ITEM", "COD_LST", "CHAR(4)", false, nullptr},
    {"ITEM", "COD_BARRA", "CHAR20", false, nullptr},
    {"ITEM", "DESC_ITM", "DESCCONTO10_5", false, nullptr},
    {"ITEM", "CHAVE_REG", "CHAR20", false, nullptr},
    {"ITEM", "CODFO2_EST", "COD_FISCAL", false, nullptr},
    {"ITEM", "DTALT_ITM", "DATA", false, nullptr},
    {"ITEM", "CST_SIMP", "CHAR3", false, nullptr},
    {"ITEM", "CST_PIS", "CHAR3", false, nullptr},
    {"ITEM", "CST_COFINS", "CHAR3", false, nullptr},
    {"ITEM", "TXR_SERV", "ALIQ", false, nullptr},
    {"ITEM", "ST_SINC", "CHAR_1", false, nullptr},
    {"ITEM", "UN_UNPRO", "UNIDADE", false, nullptr},
    {"ITEM", "EAN_UNPRO", "CHAR20", false, nullptr},
    {"ITEM", "QTD_UNPRO", "VALORES2", false, nullptr},

    {"ITEM_SALDO", "ITEM", "COD_PRODUTO", true, nullptr},
    {"ITEM_SALDO", "QTDE_ULT_COMPRA", "QTDE", false, nullptr},
    {"ITEM_SALDO", "QTDE_ULT_VENDA", "QTDE", false, nullptr},
    {"ITEM_SALDO", "ULT_FORNECED1", "COD_FORNECEDOR", false, nullptr},
    {"ITEM_SALDO", "ULT_FORNECED2", "COD_FORNECEDOR", false, nullptr},
    {"ITEM_SALDO", "ULT_FORNECED3", "COD_FORNECEDOR", false, nullptr},
    {"ITEM_SALDO", "SALDO_CON", "SALDOS", false, nullptr},
    {"ITEM_SALDO", "SALDO_PED", "SALDOS", false, nullptr},
    {"ITEM_SALDO", "SALATUAL", "SALDOS", false, nullptr},
    {"ITEM_SALDO", "CUSTMEDIO", "SALDOS", false, nullptr},
    {"ITEM_SALDO", "ULTAQUIS", "DATA", false, nullptr},
    {"ITEM_SALDO", "ULTVENDA", "DATA", false, nullptr},
    {"ITEM_SALDO", "CUSTREPOS", "VR_UNITARIO", false, nullptr},
    {"ITEM_SALDO", "SR_RECNO", "NO_REG", true, nullptr},
    {"ITEM_SALDO", "SALDO_RES", "SALDOS", false, nullptr},
    {"ITEM_SALDO", "SALDO_CF", "SALDOS", false, "0.0"},

    {"MOVIM", "CODIGO_MOV", "NO_REG", true, nullptr},
    {"MOVIM", "NF", "NO_REG", false, nullptr},
    {"MOVIM", "SERIE", "SERIE", false, nullptr},
    {"MOVIM", "TIPO_REG", "TIPO_REG", false, nullptr},
    {"MOVIM", "NO_REG", "NO_REG", false, nullptr},
    {"MOVIM", "CODITM_MOV", "COD_PRODUTO", false, nullptr},
    {"MOVIM", "DATMOV", "DATA_REGISTRO", false, nullptr},
    {"MOVIM", "CODFOR", "COD_FORNECEDOR", false, nullptr},
    {"MOVIM", "QTDE", "QTDE", false, nullptr},
    {"MOVIM", "TIPOMOV", "TIPO_MOV", false, nullptr},
    {"MOVIM", "CUSTUNIT", "VR_UNITARIO", false, nullptr},
    {"MOVIM", "VENDEDOR", "COD_VENDEDOR", false, nullptr},
    {"MOVIM", "APLICACAO", "INTEGER", false, nullptr},
    {"MOVIM", "USUARIO", "USUARIO", false, nullptr},
    {"MOVIM", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},
    {"MOVIM", "MOV_EST", "MOV_ESTOQUE", false, nullptr},
    {"MOVIM", "REG_CAN", "SIM_NAO_NPADRAO", false, nullptr},

    {"TIPOMOV", "CODIGO_TM", "TIPO_MOV", true, nullptr},
    {"TIPOMOV", "DESC_TM", "DESCRICAO", false, nullptr},
    {"TIPOMOV", "SINAL_TM", "SINAL_TIPOMOV", false, "'2'"},
    {"TIPOMOV", "CFO_ITEM", "SIM_NAO", false, "'S'"},
    {"TIPOMOV", "COD_CFO_TM", "COD_FISCAL", false, nullptr},
    {"TIPOMOV", "NATUR_TM", "NATUREZA_DUPLICATA", false, nullptr},
    {"TIPOMOV", "SOMA_CUSTO", "SIM_NAO", false, "'N'"},
    {"TIPOMOV", "SOMA_FAT", "SOMA_FAT", false, "' '"},
    {"TIPOMOV", "TP_PRECO", "TP_PRECO", false, "'2'"},
    {"TIPOMOV", "COD_HIS", "COD_HISTORICO", false, nullptr},
    {"TIPOMOV", "ATIVO_TM", "SIM_NAO", false, "'S'"},
    {"TIPOMOV", "LF_IPI", "TIPOMOV_LF_IPI", false, nullptr},
    {"TIPOMOV", "EXP_CT", "SIM_NAO", false, "'N'"},
    {"TIPOMOV", "USUARIO", "USUARIO", false, nullptr},
    {"TIPOMOV", "COD_PIS", "COD_PIS", false, nullptr},
    {"TIPOMOV", "COD_COFINS", "COD_COFINS", false, nullptr},
    {"TIPOMOV", "CST_IPI", "CST_IPI", false, nullptr},
    {"TIPOMOV", "LC_CT", "SIM_NAO_NPADRAO", false, nullptr},
    {"TIPOMOV", "LC_CG", "SIM_NAO_NPADRAO", false, nullptr},
    {"TIPOMOV", "LC_FIN", "SIM_NAO_SIMPADRAO", false, nullptr},
    {"TIPOMOV", "PRO_EST", "SIM_NAO_NPADRAO", false, nullptr},
    {"TIPOMOV", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},

    {"CLIENTES", "CODIGO_CLI", "CODIGO_CLI", true, nullptr},
    {"CLIENTES", "NOME_CLI", "RAZAO_SOCIAL", false, nullptr},
    {"CLIENTES", "FANT_CLI", "NOME_FANTASIA", false, nullptr},
    {"CLIENTES", "END_CLI", "ENDERECO", false, nullptr},
    {"CLIENTES", "NRO_CLI", "CHAR(8)", false, nullptr},
    {"CLIENTES", "COMPL_CLI", "VARCHAR(30)", false, nullptr},
    {"CLIENTES", "BAIRRO_CLI", "BAIRRO", false, nullptr},
    {"CLIENTES", "CEP_CLI", "CEP", false, nullptr},
    {"CLIENTES", "CIDADE_CLI", "CIDADE", false, nullptr},
    {"CLIENTES", "ESTADO_CLI", "ESTADO", false, nullptr},
    {"CLIENTES", "FONE_CLI", "TELEFONE", false, nullptr},
    {"CLIENTES", "FAX_CLI", "TELEFONE", false, nullptr},
    {"CLIENTES", "CPF_CLI", "CPF", false, nullptr},
    {"CLIENTES", "CGC_CLI", "CNPJ", false, nullptr},
    {"CLIENTES", "INSEST_CLI", "INSCRICAO", false, nullptr},
    {"CLIENTES", "UTCOMP_CLI", "DATA", false, nullptr},
    {"CLIENTES", "PRACA_CLI", "PRACA", false, nullptr},
    {"CLIENTES", "CDCONT_CLI", "COD_CONTABIL", false, nullptr},
    {"CLIENTES", "CONTAT_CLI", "VARCHAR(34)", false, nullptr},
    {"CLIENTES", "MARGEM_CLI", "DECIMAL(6,2)", false, nullptr},
    {"CLIENTES", "CONCEITO", "VARCHAR(10)", false, nullptr},
    {"CLIENTES", "CEP_COB", "CEP", false, nullptr},
    {"CLIENTES", "CID_COB", "CIDADE", false, nullptr},
    {"CLIENTES", "UF_COB", "ESTADO", false, nullptr},
    {"CLIENTES", "FONE_COB", "TELEFONE", false, nullptr},
    {"CLIENTES", "VENDEDOR", "COD_VENDEDOR", false, nullptr},
    {"CLIENTES", "COD_PG_CLI", "COD_COND_PAG", false, nullptr},
    {"CLIENTES", "DT_CAD_CLI", "DATA", false, nullptr},
    {"CLIENTES", "STATUS_CLI", "CHAR(1)", false, nullptr},
    {"CLIENTES", "OBS_CLI", "OBSERVACAO", false, nullptr},
    {"CLIENTES", "COD_EST", "COD_ESTADO", false, nullptr},
    {"CLIENTES", "CONTRIB", "CHAR(1)", false, nullptr},
    {"CLIENTES", "AJUNTA", "CHAR(1)", false, nullptr},
    {"CLIENTES", "CODTAB_CLI", "COD_TABELA_PRECO", false, nullptr},
    {"CLIENTES", "GRUPO_CLI", "COD_GRUP_EMP", false, nullptr},
    {"CLIENTES", "LIM_CRED", "VALORES", false, nullptr},
    {"CLIENTES", "EMAIL", "EMAIL", false, nullptr},
    {"CLIENTES", "BLO_VENC", "DECIMAL(2,0)", false, nullptr},
    {"CLIENTES", "DESCONTO", "VR_DESCONTO", false, nullptr},
    {"CLIENTES", "DESC_DUPL", "VR_DESCONTO", false, nullptr},
    {"CLIENTES", "DES_MANAU", "VR_DESCONTO", false, nullptr},
    {"CLIENTES", "SEXO", "SEXO", false, nullptr},
    {"CLIENTES", "COD_OBS", "COD_OBS", false, nullptr},
    {"CLIENTES", "NOPED_VEN", "COD_PED_COMPRA", false, nullptr},
    {"CLIENTES", "PROMOT_CLI", "COD_PROMOTOR", false, nullptr},
    {"CLIENTES", "QUALIFICA", "CHAR(1)", false, nullptr},
    {"CLIENTES", "TP_DOC", "COD_RBDOC", false, nullptr},
    {"CLIENTES", "TROCA_CLI", "CHAR(1)", false, nullptr},
    {"CLIENTES", "CONJUGE", "VARCHAR(50)", false, nullptr},
    {"CLIENTES", "PAI", "VARCHAR(50)", false, nullptr},
    {"CLIENTES", "MAE", "VARCHAR(50)", false, nullptr},
    {"CLIENTES", "APELIDO", "VARCHAR(20)", false, nullptr},
    {"CLIENTES", "TRABALHO", "VARCHAR(40)", false, nullptr},
    {"CLIENTES", "DTNASC", "DATA", false, nullptr},
    {"CLIENTES", "REFER1", "REFERENCIA", false, nullptr},
    {"CLIENTES", "REFER2", "REFERENCIA", false, nullptr},
    {"CLIENTES", "REFER3", "REFERENCIA", false, nullptr},
    {"CLIENTES", "REFER4", "REFERENCIA", false, nullptr},
    {"CLIENTES", "DATA_SPC", "DATA", false, nullptr},
    {"CLIENTES", "DT_SERASA", "DATA", false, nullptr},
    {"CLIENTES", "CARTEIRA", "VARCHAR(18)", false, nullptr},
    {"CLIENTES", "NATURAL_CLI", "VARCHAR(15)", false, nullptr},
    {"CLIENTES", "CELULAR", "TELEFONE", false, nullptr},
    {"CLIENTES", "FONE2_CLI", "TELEFONE", false, nullptr},
    {"CLIENTES", "AUTO1", "VARCHAR(52)", false, nullptr},
    {"CLIENTES", "AUTO2", "VARCHAR(52)", false, nullptr},
    {"CLIENTES", "AUTO3", "VARCHAR(52)", false, nullptr},
    {"CLIENTES", "AUTO4", "VARCHAR(52)", false, nullptr},
    {"CLIENTES", "FRETPESO", "DECIMAL(12,2)", false, nullptr},
    {"CLIENTES", "ROTA_CLI", "COD_ROTA", false, nullptr},
    {"CLIENTES", "TP_MOV", "TIPO_MOV", false, nullptr},
    {"CLIENTES", "USUARIO", "USUARIO", true, nullptr},
    {"CLIENTES", "NFE_PDF", "CHAR(1)", false, nullptr},
    {"CLIENTES", "BOL_PDF", "CHAR(1)", false, nullptr},
    {"CLIENTES", "SR_RECNO", "DECIMAL(15,0)", false, nullptr},
    {"CLIENTES", "VALID_DES", "DECIMAL(8,0)", false, nullptr},
    {"CLIENTES", "PAIS_CLI", "CHAR(4)", false, nullptr},
    {"CLIENTES", "INS_SUF", "CHAR(9)", false, nullptr},
    {"CLIENTES", "PRECOTN", "VALORES", false, nullptr},
    {"CLIENTES", "CATEGORIA", "ALIQ", false, nullptr},
    {"CLIENTES", "COLABORA2", "INTEGER", false, nullptr},
    {"CLIENTES", "COLABORA1", "INTEIRO", false, nullptr},
    {"CLIENTES", "INDFOR_001", "CHAR(1)", false, nullptr},
    {"CLIENTES", "INDKEY_001", "CHAR(180)", false, nullptr},
    {"CLIENTES", "HORASUP", "INTEIRO", false, nullptr},
    {"CLIENTES", "VENC_CERTDIG", "DATA", false, nullptr},
    {"CLIENTES", "EMAIL2", "EMAIL", false, nullptr},
    {"CLIENTES", "ESPEC_CLI", "ESPEC_CLI", false, nullptr},
    {"CLIENTES", "INS_MUN", "CHAR11", false, nullptr},

    {"SICADTP", "CODIGO_TP", "COD_TABELA_PRECO", true, nullptr},
    {"SICADTP", "NOME_TP", "DESCRICAO", false, nullptr},
    {"SICADTP", "DATA_INI", "DATA", false, nullptr},
    {"SICADTP", "DATA_FIM", "DATA", false, nullptr},
    {"SICADTP", "USUARIO", "USUARIO", false, nullptr},
    {"SICADTP", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},

    {"SITPGER", "CODCAD_TP", "COD_TABELA_PRECO", true, nullptr},
    {"SITPGER", "CODITEM", "COD_PRODUTO", true, nullptr},
    {"SITPGER", "PRECO_ANT", "VALORES", false, nullptr},
    {"SITPGER", "PRECO_NOVO", "VALORES", false, nullptr},
    {"SITPGER", "DT_ALTERA", "DATA", false, nullptr},
    {"SITPGER", "USUARIO", "USUARIO", false, nullptr},
    {"SITPGER", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},

    {"SITPCF", "CODCAD_TP", "COD_TABELA_PRECO", true, nullptr},
    {"SITPCF", "COD_MED", "COD_MEDI", true, nullptr},
    {"SITPCF", "PRECO_NOVO", "VALORES", false, nullptr},
    {"SITPCF", "SR_RECNO", "DECIMAL(15,0)", false, nullptr},
    {"SITPCF", "COD_DES", "COD_DESEN", true, nullptr},

    {"SIESTPRO", "CODIGO_PRO", "COD_PROMOTOR", true, nullptr},
    {"SIESTPRO", "NOME_PRO", "DESCRICAO", false, nullptr},
    {"SIESTPRO", "END_PRO", "ENDERECO", false, nullptr},
    {"SIESTPRO", "BAIRRO_PRO", "BAIRRO", false, nullptr},
    {"SIESTPRO", "CEP_PRO", "CEP", false, nullptr},
    {"SIESTPRO", "CIDADE_PRO", "CIDADE", false, nullptr},
    {"SIESTPRO", "ESTADO_PRO", "ESTADO", false, nullptr},
    {"SIESTPRO", "FONE_PRO", "TELEFONE", false, nullptr},
    {"SIESTPRO", "CGC_PRO", "CNPJ", false, nullptr},
    {"SIESTPRO", "COMISSAO", "TX_COMISSAO", false, nullptr},
    {"SIESTPRO", "INSC_PRO", "INSCRICAO", false, nullptr},
    {"SIESTPRO", "PLACA_PRO", "PLACA", false, nullptr},
    {"SIESTPRO", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},

    {"VENDEDOR", "CODIGO_VEN", "COD_VENDEDOR", true, nullptr},
    {"VENDEDOR", "NOME_VEN", "VARCHAR(44)", false, nullptr},
    {"VENDEDOR", "END_VEN", "ENDERECO", false, nullptr},
    {"VENDEDOR", "BAIRRO_VEN", "BAIRRO", false, nullptr},
    {"VENDEDOR", "CEP_VEN", "CEP", false, nullptr},
    {"VENDEDOR", "CIDADE_VEN", "CIDADE", false, nullptr},
    {"VENDEDOR", "ESTADO_VEN", "ESTADO", false, nullptr},
    {"VENDEDOR", "FONE_VEN", "TELEFONE", false, nullptr},
    {"VENDEDOR", "COMISSAO", "TX_COMISSAO", false, nullptr},
    {"VENDEDOR", "CODTAB_VEN", "COD_TABELA_PRECO", false, nullptr},
    {"VENDEDOR", "BANC_VEN", "COD_BANCO", false, nullptr},
    {"VENDEDOR", "DTNASC", "DATA", false, nullptr},
    {"VENDEDOR", "OBS_VEN", "OBSERVACAO", false, nullptr},
    {"VENDEDOR", "ST", "CHAR(1)", false, nullptr},
    {"VENDEDOR", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},
    {"VENDEDOR", "EMAIL", "VARCHAR(40)", false, nullptr},

    {"SIESTUNI", "CODIGO_UNI", "UNIDADE", true, nullptr},
    {"SIESTUNI", "NOME_UNI", "VARCHAR(20)", false, nullptr},
    {"SIESTUNI", "FRAC_UNI", "SIM_NAO", false, "'N'"},
    {"SIESTUNI", "USUARIO", "USUARIO", false, nullptr},
    {"SIESTUNI", "SR_RECNO", "DECIMAL(15,0)", true, nullptr},
};

// The thirteen host tables. They build the IN list of the catalogue query and set how many
// distinct tables kHostColumns must name.
const char* const kHostTables[] = {"CLIENTES", "ITEM",     "ITEM_SALDO", "LOG_PNEU", "MOVIM",   "NUCLEOS", "SICADTP",
                                   "SIESTPRO", "SIESTUNI", "SITPCF",     "SITPGER",  "TIPOMOV", "VENDEDOR"};

// Rows as the server renders them (numbers with their scale, times with
// fractions); nullptr stands for NULL. Compared as a whole table, in any order.
struct SeedTable {
    // The table SeedRowsAreExactlyTheseRows reads from.
    const char* table;
    // Pasted as is after SELECT, so a reserved word has to be written quoted, as DESC is for
    // OP_FLUXO.
    const char* columns;
    // Each inner vector holds one value per listed column, in the same order, as the text the
    // server returns, or nullptr.
    std::vector<std::vector<const char*>> rows;
};

// Seven tables with 21, 2, 5, 34, 6, 1 and 1 rows, which gives the total of 70 checked later. Rows
// are compared as sets, so the operation codes of OP_CADOPERACAO need not be in numeric order. The
// single OP_PARAM row has 25 values, VER_CV last. The text of accessory type 0 is written as
// escaped bytes in the source.
const SeedTable kSeed[] = {
    {"OP_CADOPERACAO",
     "COD_OPERACAO, DESCRICAO",
     {
         {"100", "Entrada de Pneus"},
         {"130", "Exame Inicial"},
         {"140", "Recusa Exame Inicial"},
         {"150", "Raspa"},
         {"160", "Canaleta/Cinta"},
         {"170", "Escareacao"},
         {"180", "Preparacao de Manchao"},
         {"190", "Aplicacao de Manchao"},
         {"220", "Exame Intermediario I"},
         {"230", "Aplicacao Cola"},
         {"250", "Exame Intermediario II"},
         {"260", "Extrusora/Enchimento"},
         {"270", "Cobertura"},
         {"285", "Montagem Vulcanizacao"},
         {"290", "Vulcanizacao"},
         {"320", "Encerramento Autoclave"},
         {"280", "Exame Intermediario III"},
         {"350", "Exame Final"},
         {"195", "Emissao de etiquetas"},
         {"200", "Preparacao Banda"},
         {"360", "Mapa de Carregamento"},
     }},
    {"OP_FLUXO",
     "COD_FLUXO, \"DESC\"",
     {
         {"1", "RECAPE"},
         {"2", "CONSERTO EXCLUSIVO"},
     }},
    {"OP_PROCESSO",
     "COD_PROCESSO, TIPO_PROCESSO, DESC_PROCESSO, FLUXO_PROCESSO, EXP_DBF, COD_FLUXO,"
     " COD_TIPO_FLUXO, OPER_L_FAT",
     {
         {"1", "0", "RECAPE", "2", "S", "1", "1", nullptr},
         {"3", "0", "CONSERTO EXCLUSIVO", "2", "S", "2", "0", nullptr},
         {"4", "0", "CONSERTO RR", "2", "S", "2", "0", nullptr},
         {"5", "0", "CONSERTO FACIAL", "2", "S", "2", "0", nullptr},
         {"6", "0", "RECUSADO", "0", "S", nullptr, nullptr, nullptr},
     }},
    {"OP_FLUX_DEPEND",
     "COD_FLUXO, COD_OPER, COD_OPER_DEPEND",
     {
         {"1", "100", "130"}, {"1", "130", "360"}, {"1", "130", "150"}, {"1", "150", "160"}, {"1", "150", "170"},
         {"1", "150", "200"}, {"1", "170", "180"}, {"1", "180", "190"}, {"1", "190", "220"}, {"1", "220", "230"},
         {"1", "230", "250"}, {"1", "250", "260"}, {"1", "260", "280"}, {"1", "280", "270"}, {"1", "270", "285"},
         {"1", "285", "290"}, {"1", "290", "320"}, {"1", "320", "350"}, {"2", "100", "130"}, {"2", "130", "360"},
         {"2", "130", "170"}, {"2", "170", "180"}, {"2", "180", "190"}, {"2", "190", "220"}, {"2", "220", "230"},
         {"2", "230", "250"}, {"2", "250", "260"}, {"2", "260", "280"}, {"2", "280", "285"}, {"2", "285", "290"},
         {"2", "290", "320"}, {"2", "320", "350"}, {"1", "100", "140"}, {"2", "100", "140"},
     }},
    {"OP_TPACESSORIO",
     "COD_TPACES, DESCRICAO",
     {
         {"1", "Envelope"},
         {"2", "Inerlope"},
         {"3", "Saco de Ar"},
         {"4", "Protetor"},
         {"5", "Ligacao"},
         {"0",
          "N\xC3\xA3"
          "o Definido"},
     }},
    {"OP_PARAM",
     "COD_PARAM, LIBERA_FLUXO, IMPR_AUT_RASPA, IMPR_AUT_EXAMFIM, APROV_DADOS_CADPNEU, VR_UNIT_CARAC,"
     " TEMPO_INER_ESP, TEMPO_ENV_ESP, TEMPO_SACOAR_ESP, TEMPO_PROT_ESP, LOGO_OPER, EXPAND_FORM,"
     " PERIMETRO_INI, PERIMETRO_FIM, OPER_APLIC_LIG, ENC_AUTO_TOTAL, LOGO_PRINCIPAL,"
     " MODELO_ETIQUETA_RASPA, MODELO_ETIQUETA_EXAMF, RECAPE_INI, RECAPE_FIM, DESLIGA,"
     " CODACES_AUTOMATICO, ORIG_DESC_DANO_LAUDO, VER_CV",
     {
         {"1",
          "N",
          "S",
          "S",
          "S",
          "10.00",
          "00:00:00.0000",
          "00:00:00.0000",
          "00:00:00.0000",
          "00:00:00.0000",
          "F:\\TORV\\y.jpg",
          "S",
          "1000.000",
          "3500.000",
          "N",
          "S",
          nullptr,
          "1",
          "1",
          "0",
          "5",
          "N",
          "N",
          nullptr,
          "0"},
     }},
    {"NUCLEOS",
     "COD_NUCLEO, DESCRICAO, STATUS",
     {
         {"0", "Empresa LOCAL", "A"},
     }},
};

// The 42 columns of OP_CADPNEU_COMPLETO in order, with what the view shows for
// tyre 1001 of ViewShowsATyreWithItsDescriptions. The observation texts do not
// follow the numbering of their codes: DESC_OBS1 carries observation 3 and
// DESC_OBS2 observation 2.
const std::pair<const char*, const char*> kViewRow[] = {
    {"COD_PNEU", "1001"},
    {"COD_ENTRADA", "71"},
    {"NUMCOLETA", "72"},
    {"NUMPNEU", "A-123"},
    {"COD_PROCESSO", "1"},
    {"DESC_PROCESSO", "RECAPE"},
    {"FLUXO_PROCESSO", "2"},
    {"COD_FABRICANTE", "21"},
    {"NOME_FABRIC", "PIRELLI"},
    {"COD_MEDIDA", "41"},
    {"DESC_MEDIDA", "295/80R22.5"},
    {"NUMARO", "22"},
    {"PESOSAIDA", "1.250"},
    {"NUMLONAS", "16"},
    {"PERIMPNEU", "310"},
    {"COD_TPPNEU", "4"},
    {"COD_MODELO", "51"},
    {"DESC_MODELO", "FR85"},
    {"COD_DESENHO", "11"},
    {"COD_TPBORRA", "7"},
    {"DESC_DESENHO", "LISO"},
    {"COD_FORBORRA", "31"},
    {"DESCRICAO", "BORRACHAS SUL"},
    {"NUMRECAPE", "2"},
    {"OBSPNEU", "sulco irregular"},
    {"PNEURECLAMACAO", "S"},
    {"GARANTIATOTAL", "N"},
    {"OPERACAO", "130"},
    {"PREVENTREGA", "2012-07-01"},
    {"REPROCESSO", "1"},
    {"COD_OBS1", "61"},
    {"DESC_OBS", "OBS UM"},
    {"COD_OBS2", "62"},
    {"DESC_OBS1", "OBS TRES"},
    {"COD_OBS3", "63"},
    {"DESC_OBS2", "OBS DOIS"},
    {"EXP_SAI", "N"},
    {"EXP_ENT", "S"},
    {"VR_SERV", "150.50"},
    {"COD_PREMOLD", "81"},
    {"NO_NF", "9876"},
    {"DTPRO_FIC", "2012-06-30"},
};

// The tables the view reads, by the alias of their context, in context order.
const std::pair<const char*, const char*> kViewContexts[] = {
    {"P", "OP_CADPNEU"},      {"D", "OP_DESENHO"},      {"FA", "OP_FABRICANTE"},  {"F", "OP_FORNECEDMP"},
    {"M", "OP_MEDIDA"},       {"MO", "OP_MODELO"},      {"PR", "OP_PROCESSO"},    {"PM", "OP_PREMOLD"},
    {"O1", "OP_OBSEXAMEINI"}, {"O2", "OP_OBSEXAMEINI"}, {"O3", "OP_OBSEXAMEINI"},
};

// NULL reads as an empty string, so anything that goes through text cannot tell NULL from ''.
std::string text(const Value& v) { return v.value_or(""); }

// "(1, 'RECAPE', NULL)" per row, for failure messages.
std::string show(const std::vector<fb::Row>& rows) {
    // Builds the failure message listing missing or unexpected rows, one row per line.
    std::string out;
    for (const auto& r : rows) {
        out += "\n  (";
        for (std::size_t i = 0; i < r.size(); ++i)
            out += (i ? ", " : "") + (r[i] ? "'" + *r[i] + "'" : std::string("NULL"));
        out += ")";
    }
    return out;
}

// Every test of this suite shares one database, opened once before the first test. Rows a test
// inserts stay for later tests, so each test uses keys of its own (T1, KG, SALDO01, 9201, UN,
// 1001, 1002). No test inserts into a seed table or into OP_CADPNEU outside the tyre test, which
// keeps the seed and view-count checks valid whatever order the tests run in.
class BaselineHostSeedView : public ::testing::Test {
protected:
    // The attachment is built when the suite starts rather than at static initialisation, from
    // what testdb::openFreshBaseline returns for "host_seed_view". It is reached through the
    // static pointer.
    static void SetUpTestSuite() { db_ = new fb::Attachment(testdb::openFreshBaseline("host_seed_view")); }
    // Deleting the attachment and nulling the pointer ends the suite's database use; db() must not
    // be called after this.
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite; outside that span db_ is null.
    static fb::Attachment& db() { return *db_; }

private:
    static fb::Attachment* db_;
};

fb::Attachment* BaselineHostSeedView::db_ = nullptr;

TEST_F(BaselineHostSeedView, HostTablesColumnByColumn) {
    // Holds pointers into kHostColumns grouped by table. Each group keeps the array's order, which
    // is the column order expectColumns is given.
    std::map<std::string, std::vector<const ExpectedColumn*>> expected;
    for (const auto& e : kHostColumns) expected[e.table].push_back(&e);
    std::string inList;
    // Produces "'CLIENTES', 'ITEM', ..." with a comma before every name but the first.
    for (const char* t : kHostTables) inList += std::string(inList.empty() ? "'" : ", '") + t + "'";
    // kHostColumns must yield thirteen groups. Equal counts do not prove equal names, but a table
    // misspelt in kHostColumns is left out of the IN list and is reported as missing below.
    ASSERT_EQ(expected.size(), std::size(kHostTables));

    // Only the thirteen tables are read from the catalogue. catalog::Spelling::Declared is passed
    // through to catalog::columnsByTable.
    const auto actual =
        catalog::columnsByTable(db(), "RF.RDB$RELATION_NAME IN (" + inList + ")", catalog::Spelling::Declared);
    // The loop walks the expected tables, so each of the thirteen is asked about once.
    for (const auto& [table, want] : expected) {
        SCOPED_TRACE(table);
        const auto it = actual.find(table);
        // A table absent from the result records one failure, and the loop goes on to the other
        // tables instead of stopping.
        if (it == actual.end()) {
            ADD_FAILURE() << "table missing";
            continue;
        }
        // Compares this table's expected entries, in order, with what the catalogue returned for
        // it.
        catalog::expectColumns(want, it->second);
    }
}

// Column defaults as the server applies them; where a column has its own
// default it wins over its domain's (SINAL_TIPOMOV defaults to 0, TP_PRECO to '1').
TEST_F(BaselineHostSeedView, HostDefaultsFillOmittedColumns) {
    // Only the key, USUARIO and SR_RECNO are given, so every other column takes what the server
    // fills in.
    db().execute("INSERT INTO TIPOMOV (CODIGO_TM, USUARIO, SR_RECNO) VALUES ('T1', 'TESTE', 9401)");
    const fb::Result tm = db().query(
        "SELECT SINAL_TM, CFO_ITEM, SOMA_CUSTO, SOMA_FAT, TP_PRECO, ATIVO_TM, EXP_CT, LC_FIN"
        "  FROM TIPOMOV WHERE CODIGO_TM = 'T1'");
    ASSERT_EQ(tm.rows.size(), 1u);
    // SINAL_TM reads the '2' listed as its column default in kHostColumns.
    EXPECT_EQ(tm.first("SINAL_TM"), Value("2"));
    EXPECT_EQ(tm.first("CFO_ITEM"), Value("S"));
    EXPECT_EQ(tm.first("SOMA_CUSTO"), Value("N"));
    // The expected value is a single blank, compared as is.
    EXPECT_EQ(tm.first("SOMA_FAT"), Value(" "));
    // TP_PRECO reads the '2' of its column entry in kHostColumns.
    EXPECT_EQ(tm.first("TP_PRECO"), Value("2"));
    EXPECT_EQ(tm.first("ATIVO_TM"), Value("S"));
    EXPECT_EQ(tm.first("EXP_CT"), Value("N"));
    // LC_FIN lists no column default in kHostColumns, yet reads 'S'.
    EXPECT_EQ(tm.first("LC_FIN"), Value("S"));

    db().execute("INSERT INTO SIESTUNI (CODIGO_UNI, USUARIO, SR_RECNO) VALUES ('KG', 'TESTE', 9301)");
    // FRAC_UNI reads the 'N' listed for it in kHostColumns.
    EXPECT_EQ(db().query("SELECT FRAC_UNI FROM SIESTUNI WHERE CODIGO_UNI = 'KG'").first("FRAC_UNI"), Value("N"));

    // Where the item's own trigger already made the balance row, only the key columns are rewritten.
    db().execute("INSERT INTO ITEM (CODITEM, USUARIO, SR_RECNO) VALUES ('SALDO01', 'TESTE', 9101)");
    // MATCHING (ITEM) makes this work whether or not a row for SALDO01 already exists. An existing
    // row gets only ITEM and SR_RECNO rewritten; a missing one is inserted. Either way SALDO_CF is
    // never written here.
    db().execute("UPDATE OR INSERT INTO ITEM_SALDO (ITEM, SR_RECNO) VALUES ('SALDO01', 9101) MATCHING (ITEM)");
    // The listed default 0.0 reads back as "0.0000", with the scale the server gives the column.
    EXPECT_EQ(db().query("SELECT SALDO_CF FROM ITEM_SALDO WHERE ITEM = 'SALDO01'").first("SALDO_CF"), Value("0.0000"));

    // DATMOV is left out, so its value comes from the server.
    db().execute("INSERT INTO MOVIM (CODIGO_MOV, USUARIO, SR_RECNO) VALUES (9201, 'TESTE', 9201)");
    // The check accepts yesterday as well as today, so it still holds if the date changes between
    // the insert and the query. The actual DATMOV is printed on failure.
    const fb::Result mv = db().query(
        "SELECT DATMOV, IIF(DATMOV BETWEEN CURRENT_DATE - 1 AND CURRENT_DATE, 1, 0) AS IS_TODAY"
        "  FROM MOVIM WHERE CODIGO_MOV = 9201");
    ASSERT_EQ(mv.rows.size(), 1u);
    EXPECT_EQ(mv.first("IS_TODAY"), Value("1")) << "DATMOV " << text(mv.first("DATMOV"));
}

TEST_F(BaselineHostSeedView, SeedRowsAreExactlyTheseRows) {
    std::size_t total = 0;
    for (const SeedTable& s : kSeed) {
        SCOPED_TRACE(s.table);
        // Reads only the listed columns with no ORDER BY. Order is settled by the sort below.
        const fb::Result res = db().query(std::string("SELECT ") + s.columns + " FROM " + s.table);
        // got is a copy of the result rows, so sorting it leaves res untouched.
        std::vector<fb::Row> got = res.rows, want;
        for (const auto& r : s.rows) {
            fb::Row row;
            // nullptr becomes std::nullopt, the form a NULL takes in fb::Row, so NULLs compare
            // equal to NULLs.
            for (const char* v : r) row.push_back(v ? Value(v) : std::nullopt);
            want.push_back(row);
        }
        // std::set_difference needs both ranges sorted by the same ordering, and sorting also
        // makes the comparison ignore row order.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        std::vector<fb::Row> missing, extra;
        // Rows listed in kSeed but not found. set_difference works by count: a row expected once
        // but stored twice leaves one copy in extra, and a row expected twice but stored once
        // leaves one copy in missing.
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
        EXPECT_TRUE(missing.empty()) << "rows missing: " << show(missing);
        EXPECT_TRUE(extra.empty()) << "rows not expected: " << show(extra);
        // Counts the rows kSeed lists, not the rows read.
        total += s.rows.size();
    }
    // 21 + 2 + 5 + 34 + 6 + 1 + 1 = 70, so this checks the length of kSeed itself. A row added to
    // or dropped from the list alongside the database fails here even when the per-table
    // comparison passes.
    EXPECT_EQ(total, 70u);

    // The stored schema version of a new database, read as the migration reads it.
    const fb::Result v = db().query("SELECT VER_CV FROM OP_PARAM");
    ASSERT_EQ(v.rows.size(), 1u);
    // Exactly one row, with VER_CV "0" as text.
    EXPECT_EQ(v.rows[0][0], Value("0"));
}

// "Não Definido" arrives in the database as ISO8859_1: one byte 0xE3 for the "ã".
TEST_F(BaselineHostSeedView, AccessoryTypeZeroKeepsItsLatin1Byte) {
    // OCTET_LENGTH counts bytes, ASCII_VAL gives the code of the second character, and the cast to
    // OCTETS compares all the stored bytes with a fixed byte string.
    const fb::Result r = db().query(
        "SELECT OCTET_LENGTH(DESCRICAO) AS N_BYTES, ASCII_VAL(SUBSTRING(DESCRICAO FROM 2 FOR 1)) AS LATIN_BYTE,"
        "       IIF(CAST(DESCRICAO AS VARCHAR(44) CHARACTER SET OCTETS) = X'4EE36F20446566696E69646F', 1, 0)"
        "         AS SAME"
        "  FROM OP_TPACESSORIO WHERE COD_TPACES = 0");
    ASSERT_EQ(r.rows.size(), 1u);
    // Twelve characters in twelve bytes means one byte each, so the accented letter is not stored
    // as a multi-byte sequence.
    EXPECT_EQ(r.first("N_BYTES"), Value("12"));
    // 227 is 0xE3 written in decimal.
    EXPECT_EQ(r.first("LATIN_BYTE"), Value("227"));
    EXPECT_EQ(r.first("SAME"), Value("1"));
}

TEST_F(BaselineHostSeedView, ViewColumnsAndTheTablesItReads) {
    const fb::Result cols = db().query(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"
        " WHERE RDB$RELATION_NAME = 'OP_CADPNEU_COMPLETO' ORDER BY RDB$FIELD_POSITION");
    // got comes from the catalogue; want is taken from kViewRow.
    std::vector<std::string> got, want;
    for (const auto& r : cols.rows) got.push_back(text(r[0]));
    // Taking the names from kViewRow in its order means one table drives both this check and the
    // values test.
    for (const auto& [c, v] : kViewRow) want.push_back(c);
    // Checks the table itself: 42 entries.
    EXPECT_EQ(want.size(), 42u);
    // Comparing whole vectors checks both the names and their order.
    EXPECT_EQ(got, want);

    // One row per context of the view, ordered by context number, so the aliases must appear in
    // kViewContexts order. OP_OBSEXAMEINI appears three times, once for each observation code.
    const fb::Result ctx = db().query(
        "SELECT TRIM(RDB$CONTEXT_NAME), TRIM(RDB$RELATION_NAME) FROM RDB$VIEW_RELATIONS"
        " WHERE RDB$VIEW_NAME = 'OP_CADPNEU_COMPLETO' ORDER BY RDB$VIEW_CONTEXT");
    std::vector<std::pair<std::string, std::string>> gotCtx, wantCtx;
    // TRIM already removed the padding; text turns a NULL into "".
    for (const auto& r : ctx.rows) gotCtx.emplace_back(text(r[0]), text(r[1]));
    for (const auto& [alias, table] : kViewContexts) wantCtx.emplace_back(alias, table);
    EXPECT_EQ(gotCtx, wantCtx);
}

// Every key is given, so the rows go in the same way whether or not the key
// triggers are there; the rows the foreign keys ask for are inserted first.
TEST_F(BaselineHostSeedView, ViewShowsATyreWithItsDescriptions) {
    // Every parent row goes in before the rows that name it: OP_TPBORRA 7 before OP_DESENHO 11,
    // OP_FABRICANTE 21 before OP_MODELO 51, and SIESTUNI 'UN' and ITEM 'BANDA01' before OP_PREMOLD
    // 81. All of them go in before the two tyres.
    const char* const setup[] = {
        "INSERT INTO OP_TPBORRA (COD_BORRA, DESC_BORRA) VALUES (7, 'BORRACHA T')",
        "INSERT INTO OP_TPPNEU (COD_TP, DESC_TP) VALUES (4, 'RADIAL')",
        "INSERT INTO OP_FABRICANTE (COD_FABRIC, NOME_FABRIC) VALUES (21, 'PIRELLI')",
        "INSERT INTO OP_FORNECEDMP (COD_FORNECEDMP, DESCRICAO) VALUES (31, 'BORRACHAS SUL')",
        "INSERT INTO OP_DESENHO (COD_DESENHO, COD_TPBORRA, DESC_DESENHO) VALUES (11, 7, 'LISO')",
        "INSERT INTO OP_MEDIDA (COD_MEDIDA, DESC_MEDIDA, NUMARO, PESOSAIDA, NUMLONAS, PERIMPNEU, COD_TPPNEU)"
        " VALUES (41, '295/80R22.5', 22, 1.25, 16, 310, 4)",
        "INSERT INTO OP_MODELO (COD_MODELO, COD_FABRICANTE, DESC_MODELO) VALUES (51, 21, 'FR85')",
        "INSERT INTO OP_OBSEXAMEINI (COD_OBS, DESC_OBS) VALUES (61, 'OBS UM')",
        "INSERT INTO OP_OBSEXAMEINI (COD_OBS, DESC_OBS) VALUES (62, 'OBS DOIS')",
        "INSERT INTO OP_OBSEXAMEINI (COD_OBS, DESC_OBS) VALUES (63, 'OBS TRES')",
        "INSERT INTO SIESTUNI (CODIGO_UNI, NOME_UNI, USUARIO, SR_RECNO) VALUES ('UN', 'UNIDADE', 'TESTE', 9001)",
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, SR_RECNO) VALUES ('BANDA01', 'BANDA', 'TESTE', 9001)",
        "INSERT INTO OP_PREMOLD (COD_PREMOLD, COD_PROD, COD_DES, COD_FOR, COD_MEDIDA, DESC_PREMOLD, LARGBANDA,"
        " COMPLEM, COMPBANDA, NUMBANROLO, PESOBANDA, PESOROLO) VALUES (81, 'BANDA01', 11, 31, 'UN', 'BANDA PRE',"
        " 1, 1, 1, 1, 1, 1)",
        // Every column the view shows, the three observations and a premold.
        "INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO, COD_FABRICANTE,"
        " COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, NUMRECAPE, OBSPNEU, PNEURECLAMACAO,"
        " GARANTIATOTAL, OPERACAO, PREVENTREGA, REPROCESSO, COD_OBS1, COD_OBS2, COD_OBS3, EXP_SAI, EXP_ENT,"
        " VR_SERV, COD_PREMOLD, NO_NF, DTPRO_FIC)"
        " VALUES (1001, 71, 72, 'A-123', 1, 21, 41, 51, 11, 31, 7, 2, 'sulco irregular', 'S', 'N', 130,"
        " '2012-07-01', 1, 61, 62, 63, 'N', 'S', 150.5, 81, 9876, '2012-06-30')",
        // Only what a tyre must have: no observation, no premold.
        "INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO, COD_FABRICANTE,"
        " COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, REPROCESSO)"
        " VALUES (1002, 71, 72, 'B-456', 3, 21, 41, 51, 11, 31, 7, 0)",
    };
    // ASSERT_NO_THROW stops the test at the first failing statement, and the trace names that
    // statement's SQL.
    for (const char* sql : setup) {
        SCOPED_TRACE(sql);
        ASSERT_NO_THROW(db().execute(sql));
    }

    std::string select;
    // Builds the select list from the kViewRow names, separated by commas.
    for (const auto& [c, v] : kViewRow) select += std::string(select.empty() ? "" : ", ") + c;
    // Only tyre 1001, the one with every column filled.
    const fb::Result full = db().query("SELECT " + select + " FROM OP_CADPNEU_COMPLETO WHERE COD_PNEU = 1001");
    ASSERT_EQ(full.rows.size(), 1u);
    // Each value is compared as the server's text: 1.25 as inserted reads "1.250", 150.5 reads
    // "150.50", and dates read like "2012-07-01".
    for (const auto& [c, v] : kViewRow) {
        SCOPED_TRACE(c);
        EXPECT_EQ(full.first(c), Value(v));
    }

    // Left joins: a tyre without observations or premold is still there, with empty texts.
    const fb::Result bare = db().query(
        "SELECT DESC_PROCESSO, FLUXO_PROCESSO, NOME_FABRIC, PNEURECLAMACAO, DESC_OBS, DESC_OBS1, DESC_OBS2,"
        "       COD_PREMOLD"
        "  FROM OP_CADPNEU_COMPLETO WHERE COD_PNEU = 1002");
    // Tyre 1002 has no observations and no premold, and a single row here shows the view still
    // returns it.
    ASSERT_EQ(bare.rows.size(), 1u);
    // Process 3 resolves through its seed row in OP_PROCESSO to "CONSERTO EXCLUSIVO" with flow 2.
    EXPECT_EQ(bare.first("DESC_PROCESSO"), Value("CONSERTO EXCLUSIVO"));
    EXPECT_EQ(bare.first("FLUXO_PROCESSO"), Value("2"));
    EXPECT_EQ(bare.first("NOME_FABRIC"), Value("PIRELLI"));
    // The insert left PNEURECLAMACAO out, yet the view shows 'N'.
    EXPECT_EQ(bare.first("PNEURECLAMACAO"), Value("N"));
    // On failure the streamed text shows the value that came back.
    EXPECT_FALSE(bare.first("DESC_OBS").has_value()) << bare.first("DESC_OBS").value_or("");
    EXPECT_FALSE(bare.first("DESC_OBS1").has_value()) << bare.first("DESC_OBS1").value_or("");
    EXPECT_FALSE(bare.first("DESC_OBS2").has_value()) << bare.first("DESC_OBS2").value_or("");
    EXPECT_FALSE(bare.first("COD_PREMOLD").has_value()) << bare.first("COD_PREMOLD").value_or("");

    // Only the two tyres inserted above are counted. Two rows mean the three joins on
    // OP_OBSEXAMEINI and the other joins add no extra rows.
    EXPECT_EQ(db().query("SELECT COUNT(*) AS N FROM OP_CADPNEU_COMPLETO").first("N"), Value("2"));
}

}  // namespace
