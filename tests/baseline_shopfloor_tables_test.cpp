// The shop-floor tables (OP_*) of a newly created database, read back from the
// system tables: every column in its place with its domain (or, for the few
// columns declared with a plain type, that type), its own NOT NULL and its own
// default, and nothing more. The host application and the migration steps
// rely on exactly this layout before the first step runs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/catalog.h"
#include "tests/support/testdb.h"

namespace {

using catalog::ExpectedColumn;

// In column order within each table.
const ExpectedColumn kColumns[] = {
    {"OP_ACESSORIOS", "COD_ACES", "COD_ACESSORIO", true, nullptr},
    {"OP_ACESSORIOS", "DESC_ACES", "DESCRICAO", true, nullptr},
    {"OP_ACESSORIOS", "COD_ITEM", "COD_PRODUTO", true, nullptr},
    {"OP_ACESSORIOS", "TIPO_ACES", "TIPO_ACESSORIO", true, nullptr},
    {"OP_ACESSORIOS", "VIDAUTIL_ACES", "VIDAUTIL_ACES", false, nullptr},
    {"OP_ACESSORIOS", "CUSTO_ACES", "SALDOS", false, nullptr},
    {"OP_ACESSORIOS", "PESOMETRO", "PESOMETRO", false, nullptr},
    {"OP_ACESSORIOS", "DT_BAIXA", "DATA", false, nullptr},
    {"OP_ACESSORIOS", "DT_ENTRA", "DATA", false, nullptr},
    {"OP_ACESSORIOS", "NUMPASINI", "INTEIRO", false, nullptr},
    {"OP_ACESSORIOS", "NUMPASATUAL", "INTEIRO", false, nullptr},
    {"OP_ACESSORIOS", "COD_FORMP", "COD_FORNECEDMP", false, nullptr},
    {"OP_ACESSORIOS", "COD_LINHA", "INTEIRO", false, nullptr},

    {"OP_ACESXMED", "COD_ACESXMED", "COD_ACESXMED", true, nullptr},
    {"OP_ACESXMED", "COD_ACES", "COD_ACESSORIO", false, nullptr},
    {"OP_ACESXMED", "COD_MED", "COD_MEDI", false, nullptr},

    {"OP_APLICOLA", "COD_APLICOLA", "COD_APLICOLA", true, nullptr},
    {"OP_APLICOLA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_APLICOLA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_APLICOLA", "COD_FOR", "COD_FOR", false, nullptr},
    {"OP_APLICOLA", "NUMLOTE1", "QUANTIDADE", false, nullptr},
    {"OP_APLICOLA", "NUMLOTE2", "QUANTIDADE", false, nullptr},
    {"OP_APLICOLA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_APLICOLA", "DATA", "DATA", true, nullptr},
    {"OP_APLICOLA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_APLICOLA", "COD_OPERACAO", "COD_OPERACAO", false, "230"},
    {"OP_APLICOLA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_APLICOLA", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_APLICOLA", "UTILIZA", "SIM_NAO", false, nullptr},

    {"OP_APLIC_LIG", "COD_LIG", "COD_LIG", true, nullptr},
    {"OP_APLIC_LIG", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_APLIC_LIG", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_APLIC_LIG", "LOTE1", "QUANTIDADE", true, nullptr},
    {"OP_APLIC_LIG", "LOTE2", "QUANTIDADE", false, nullptr},
    {"OP_APLIC_LIG", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_APLIC_LIG", "DATA", "DATA", true, nullptr},
    {"OP_APLIC_LIG", "HORA", "HORA_TIME", true, nullptr},
    {"OP_APLIC_LIG", "COD_OPERACAO", "COD_OPERACAO", false, "265"},
    {"OP_APLIC_LIG", "COD_LIGACAO", "COD_ACESSORIO", true, nullptr},
    {"OP_APLIC_LIG", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_APLIC_LIG", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_APLIMANC", "COD_APLIMANC", "COD_APLIMANC", true, nullptr},
    {"OP_APLIMANC", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_APLIMANC", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_APLIMANC", "COD_MANC1", "COD_PRODUTO", false, nullptr},
    {"OP_APLIMANC", "QTD_MANC1", "QUANTIDADE_2-0", false, nullptr},
    {"OP_APLIMANC", "VR_MANC1", "VALORES", false, nullptr},
    {"OP_APLIMANC", "COD_MANC2", "COD_PRODUTO", false, nullptr},
    {"OP_APLIMANC", "QTD_MANC2", "QUANTIDADE_2-0", false, nullptr},
    {"OP_APLIMANC", "VR_MANC2", "VALORES", false, nullptr},
    {"OP_APLIMANC", "COD_MANC3", "COD_PRODUTO", false, nullptr},
    {"OP_APLIMANC", "QTD_MANC3", "QUANTIDADE_2-0", false, nullptr},
    {"OP_APLIMANC", "VR_MANC3", "VALORES", false, nullptr},
    {"OP_APLIMANC", "COD_MANC4", "COD_PRODUTO", false, nullptr},
    {"OP_APLIMANC", "QTD_MANC4", "QUANTIDADE_2-0", false, nullptr},
    {"OP_APLIMANC", "VR_MANC4", "VALORES", false, nullptr},
    {"OP_APLIMANC", "COD_MANC5", "COD_PRODUTO", false, nullptr},
    {"OP_APLIMANC", "QTD_MANC5", "QUANTIDADE_2-0", false, nullptr},
    {"OP_APLIMANC", "VR_MANC5", "VALORES", false, nullptr},
    {"OP_APLIMANC", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_APLIMANC", "DATA", "DATA", true, nullptr},
    {"OP_APLIMANC", "HORA", "HORA_TIME", true, nullptr},
    {"OP_APLIMANC", "COD_OPERACAO", "COD_OPERACAO", false, "190"},
    {"OP_APLIMANC", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_APLIMANC", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_APLIMANC", "UTILIZA", "SIM_NAO", false, nullptr},

    {"OP_AUTOCLAVE", "COD_AUTOCLAVE", "COD_AUTOCLAVE", true, nullptr},
    {"OP_AUTOCLAVE", "DESC_AUTOCLAVE", "DESCRICAO", true, nullptr},
    {"OP_AUTOCLAVE", "NUMPASINI", "INTEIRO", false, nullptr},
    {"OP_AUTOCLAVE", "NUMPASATUAL", "INTEIRO", false, nullptr},

    {"OP_CADOPERACAO", "COD_OPERACAO", "COD_OPERACAO", true, nullptr},
    {"OP_CADOPERACAO", "DESCRICAO", "DESCRICAO", false, nullptr},

    {"OP_CADPNEU", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_CADPNEU", "COD_ENTRADA", "COD_ENTRADAPNEU", true, nullptr},
    {"OP_CADPNEU", "NUMCOLETA", "NUMCOLETA", true, nullptr},
    {"OP_CADPNEU", "NUMPNEU", "NUMPNEU", true, nullptr},
    {"OP_CADPNEU", "COD_PROCESSO", "COD_PROCES", true, nullptr},
    {"OP_CADPNEU", "COD_FABRICANTE", "COD_FOR", true, nullptr},
    {"OP_CADPNEU", "COD_MEDIDA", "COD_MEDI", true, nullptr},
    {"OP_CADPNEU", "COD_MODELO", "COD_MODE", true, nullptr},
    {"OP_CADPNEU", "COD_DESENHO", "COD_DESEN", true, nullptr},
    {"OP_CADPNEU", "COD_FORBORRA", "COD_FORNECEDOR", true, nullptr},
    {"OP_CADPNEU", "COD_TPBORRA", "COD_BORRA", true, nullptr},
    {"OP_CADPNEU", "NUMRECAPE", "NUMRECAPE", false, nullptr},
    {"OP_CADPNEU", "OBSPNEU", "OBS", false, nullptr},
    {"OP_CADPNEU", "PNEURECLAMACAO", "SIM_NAO", false, "'N'"},
    {"OP_CADPNEU", "GARANTIATOTAL", "SIM_NAO", false, "'N'"},
    {"OP_CADPNEU", "OPERACAO", "OPERACAO", false, nullptr},
    {"OP_CADPNEU", "PREVENTREGA", "DATA", false, nullptr},
    {"OP_CADPNEU", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_CADPNEU", "COD_OBS1", "COD_OBS", false, nullptr},
    {"OP_CADPNEU", "COD_OBS2", "COD_OBS", false, nullptr},
    {"OP_CADPNEU", "COD_OBS3", "COD_OBS", false, nullptr},
    {"OP_CADPNEU", "EXP_SAI", "SIM_NAO", false, "'N'"},
    {"OP_CADPNEU", "EXP_ENT", "SIM_NAO", false, "'N'"},
    {"OP_CADPNEU", "VR_SERV", "VALORES", false, nullptr},
    {"OP_CADPNEU", "COD_PREMOLD", "COD_PREMOLD", false, nullptr},
    {"OP_CADPNEU", "NO_NF", "NUM_DOCUMENTO", false, nullptr},
    {"OP_CADPNEU", "DTPRO_FIC", "DATA", false, nullptr},
    {"OP_CADPNEU", "FLUXO_LIBERADO", "SIM_NAO_NPADRAO", false, nullptr},

    {"OP_CANCINT", "COD_CANCINT", "COD_CANCINT", true, nullptr},
    {"OP_CANCINT", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_CANCINT", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_CANCINT", "QTD_CAN", "QUANTIDADE_2-0", true, nullptr},
    {"OP_CANCINT", "RETCINT", "SIM_NAO_NUM", true, nullptr},
    {"OP_CANCINT", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_CANCINT", "DATA", "DATA", true, nullptr},
    {"OP_CANCINT", "HORA", "HORA_TIME", true, nullptr},
    {"OP_CANCINT", "COD_OPERACAO", "COD_OPERACAO", false, "160"},
    {"OP_CANCINT", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_CANCINT", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_COBERTURA", "COD_COB", "COD_COB", true, nullptr},
    {"OP_COBERTURA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_COBERTURA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_COBERTURA", "NUMROLETA", "COD_ROLETADEIRA", true, nullptr},
    {"OP_COBERTURA", "LOTE1", "QUANTIDADE", false, nullptr},
    {"OP_COBERTURA", "LOTE2", "QUANTIDADE", false, nullptr},
    {"OP_COBERTURA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_COBERTURA", "DATA", "DATA", true, nullptr},
    {"OP_COBERTURA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_COBERTURA", "COD_OPERACAO", "COD_OPERACAO", false, "270"},
    {"OP_COBERTURA", "COD_LIGACAO", "COD_ACESSORIO", false, nullptr},
    {"OP_COBERTURA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_COBERTURA", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_DANO", "COD_DANO", "COD_DANO", true, nullptr},
    {"OP_DANO", "DESC_DANO", "CHAR100", true, nullptr},
    {"OP_DANO", "CAUSA_DANO", "CHAR100", true, nullptr},
    {"OP_DANO", "DESC_DANO2", "CHAR100", false, nullptr},

    {"OP_DEFEITO", "COD_DEF", "COD_DEFEITO", true, nullptr},
    {"OP_DEFEITO", "DESC_DEF", "DESCRICAO", true, nullptr},

    {"OP_DEFEXAMEINTER", "COD_DEFEITO", "COD_DEFEXAMEINTER", true, nullptr},
    {"OP_DEFEXAMEINTER", "DESC_DEF", "DESCRICAO", true, nullptr},

    {"OP_DESENHO", "COD_DESENHO", "COD_DESEN", true, nullptr},
    {"OP_DESENHO", "COD_TPBORRA", "COD_BORRA", true, nullptr},
    {"OP_DESENHO", "DESC_DESENHO", "DESCRICAO", true, nullptr},
    {"OP_DESENHO", "DES_PRIMA", "DESCRICAO", false, nullptr},
    {"OP_DESENHO", "EXP_DBF", "NAO_SIM_NPADRAO", false, nullptr},

    {"OP_EMISETQ", "COD_ETIQ", "COD_ETIQ", true, nullptr},
    {"OP_EMISETQ", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EMISETQ", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EMISETQ", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EMISETQ", "IMPRESSO", "SIM_NAO", true, nullptr},
    {"OP_EMISETQ", "DATA", "DATA", true, nullptr},
    {"OP_EMISETQ", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EMISETQ", "COD_OPERACAO", "COD_OPERACAO", false, "195"},
    {"OP_EMISETQ", "NOME_USUARIO", "CHAR20", true, nullptr},

    {"OP_ENCAUTCLA", "COD_ENC", "COD_ENC", true, nullptr},
    {"OP_ENCAUTCLA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_ENCAUTCLA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_ENCAUTCLA", "COD_AUTO", "COD_AUTOCLAVE", true, nullptr},
    {"OP_ENCAUTCLA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_ENCAUTCLA", "DATA", "DATA", true, nullptr},
    {"OP_ENCAUTCLA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_ENCAUTCLA", "COD_OPERACAO", "COD_OPERACAO", false, "320"},
    {"OP_ENCAUTCLA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_ENCAUTCLA", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_ENCAUTCLA", "COD_ENCT", "COD_INI", false, nullptr},

    {"OP_ENCAUTO_T", "COD_ENCT", "COD_INI", true, nullptr},
    {"OP_ENCAUTO_T", "COD_AUTO", "COD_AUTOCLAVE", false, nullptr},
    {"OP_ENCAUTO_T", "COD_INI", "COD_INI", false, nullptr},
    {"OP_ENCAUTO_T", "DATA", "DATA", false, nullptr},
    {"OP_ENCAUTO_T", "HORA", "HORA_TIME", false, nullptr},
    {"OP_ENCAUTO_T", "NOME_USUARIO", "CHAR20", false, nullptr},
    {"OP_ENCAUTO_T", "COD_USUARIO", "COD_USUARIO", false, nullptr},

    {"OP_ENTPNEU", "COD_ENTRADA", "COD_ENTRADAPNEU", true, nullptr},
    {"OP_ENTPNEU", "NUMCOLETA", "NUMCOLETA", true, nullptr},
    {"OP_ENTPNEU", "COD_CLI", "COD_CLI", true, nullptr},
    {"OP_ENTPNEU", "COD_VENDEDOR", "COD_VENDEDOR", true, nullptr},
    {"OP_ENTPNEU", "COD_REPRE", "COD_REPRESENTANTE", true, nullptr},
    {"OP_ENTPNEU", "VRUNITCARCA", "VRUNITARIO", true, nullptr},
    {"OP_ENTPNEU", "QTDPNEU", "QTDPNEU", true, nullptr},
    {"OP_ENTPNEU", "DTEMISSAO", "DATA", true, nullptr},
    {"OP_ENTPNEU", "DTENTRADA", "DATA", true, nullptr},
    {"OP_ENTPNEU", "NFREMESSA", "SIM_NAO", true, nullptr},
    {"OP_ENTPNEU", "NUMNOTA", "NUMNOTA", false, nullptr},
    {"OP_ENTPNEU", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_ENTPNEU", "DATA", "DATA", true, nullptr},
    {"OP_ENTPNEU", "HORA", "HORA_TIME", false, nullptr},
    {"OP_ENTPNEU", "DATAENTNF", "DATA", false, nullptr},
    {"OP_ENTPNEU", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_ENTPNEU", "CODNF_MAN", "NUM_DOCUMENTO", false, nullptr},
    {"OP_ENTPNEU", "DTNF_MAN", "DATA", false, nullptr},
    {"OP_ENTPNEU", "VR_NFENT", "VALORES", false, nullptr},
    {"OP_ENTPNEU", "COD_NUCLEO", "SMALLINT", false, "0"},

    {"OP_ESCARE", "COD_ESCARE", "COD_ESCARE", true, nullptr},
    {"OP_ESCARE", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_ESCARE", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_ESCARE", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_ESCARE", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_ESCARE", "DATA", "DATA", true, nullptr},
    {"OP_ESCARE", "HORA", "HORA_TIME", true, nullptr},
    {"OP_ESCARE", "COD_OPERACAO", "COD_OPERACAO", false, "170"},
    {"OP_ESCARE", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_ESCARE", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_EXAMFIM", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_EXAMFIM", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXAMFIM", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXAMFIM", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_EXAMFIM", "COD_DEFEITO", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMFIM", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXAMFIM", "DATA", "DATA", true, nullptr},
    {"OP_EXAMFIM", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXAMFIM", "COD_OPERACAO", "COD_OPERACAO", false, "350"},
    {"OP_EXAMFIM", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXAMFIM", "IMPRESSO", "SIM_NAO_NPADRAO", false, nullptr},
    {"OP_EXAMFIM", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_EXAMFIM", "COD_DEFEITO2", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMFIM", "COD_DEFEITO3", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMFIM", "COD_DEFEITO4", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMFIM", "COD_DEFEITO5", "COD_DEFEITO", false, nullptr},

    {"OP_EXAMINI", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_EXAMINI", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXAMINI", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXAMINI", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_EXAMINI", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXAMINI", "DATA", "DATA", true, nullptr},
    {"OP_EXAMINI", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXAMINI", "COD_OPERACAO", "COD_OPERACAO", false, "130"},
    {"OP_EXAMINI", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXAMINI", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_EXAMINI", "EXPAND_FORM", "NAO_SIM_NPADRAO", false, nullptr},

    {"OP_EXAMINT1", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_EXAMINT1", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXAMINT1", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXAMINT1", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_EXAMINT1", "COD_DEFEITO", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT1", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXAMINT1", "DATA", "DATA", true, nullptr},
    {"OP_EXAMINT1", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXAMINT1", "COD_OPERACAO", "COD_OPERACAO", false, "220"},
    {"OP_EXAMINT1", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXAMINT1", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_EXAMINT1", "COD_DEFEITO2", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT1", "COD_DEFEITO3", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT1", "COD_DEFEITO4", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT1", "COD_DEFEITO5", "COD_DEFEITO", false, nullptr},

    {"OP_EXAMINT2", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_EXAMINT2", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXAMINT2", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXAMINT2", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_EXAMINT2", "COD_DEFEITO", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT2", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXAMINT2", "DATA", "DATA", true, nullptr},
    {"OP_EXAMINT2", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXAMINT2", "COD_OPERACAO", "COD_OPERACAO", false, "250"},
    {"OP_EXAMINT2", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXAMINT2", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_EXAMINT2", "COD_DEFEITO2", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT2", "COD_DEFEITO3", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT2", "COD_DEFEITO4", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT2", "COD_DEFEITO5", "COD_DEFEITO", false, nullptr},

    {"OP_EXAMINT3", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_EXAMINT3", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXAMINT3", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXAMINT3", "COD_SITPNEU", "COD_SITPNEU", true, nullptr},
    {"OP_EXAMINT3", "COD_DEFEITO", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT3", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXAMINT3", "DATA", "DATA", true, nullptr},
    {"OP_EXAMINT3", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXAMINT3", "COD_OPERACAO", "COD_OPERACAO", false, "280"},
    {"OP_EXAMINT3", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXAMINT3", "COD_DEFEITO2", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT3", "COD_DEFEITO3", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT3", "COD_DEFEITO4", "COD_DEFEITO", false, nullptr},
    {"OP_EXAMINT3", "COD_DEFEITO5", "COD_DEFEITO", false, nullptr},

    {"OP_EXTRUS", "COD_EXT", "COD_EXTRUS", true, nullptr},
    {"OP_EXTRUS", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_EXTRUS", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_EXTRUS", "COD_FOR", "COD_FOR", true, nullptr},
    {"OP_EXTRUS", "NUMLOTE1", "QUANTIDADE", true, nullptr},
    {"OP_EXTRUS", "NUMLOTE2", "QUANTIDADE", false, nullptr},
    {"OP_EXTRUS", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_EXTRUS", "DATA", "DATA", true, nullptr},
    {"OP_EXTRUS", "HORA", "HORA_TIME", true, nullptr},
    {"OP_EXTRUS", "COD_OPERACAO", "COD_OPERACAO", false, "260"},
    {"OP_EXTRUS", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_EXTRUS", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_FABRICANTE", "COD_FABRIC", "COD_FABRICANTE", true, nullptr},
    {"OP_FABRICANTE", "NOME_FABRIC", "NOME", false, nullptr},

    {"OP_FLUXO", "COD_FLUXO", "INTEGER", true, nullptr},
    {"OP_FLUXO", "DESC", "TEXTO", true, nullptr},

    {"OP_FLUX_DEPEND", "COD_FLUXO", "INTEIRO", true, nullptr},
    {"OP_FLUX_DEPEND", "COD_OPER", "COD_OPERACAO", true, nullptr},
    {"OP_FLUX_DEPEND", "COD_OPER_DEPEND", "COD_OPERACAO", true, nullptr},

    {"OP_FORNECEDMP", "COD_FORNECEDMP", "COD_FORNECEDMP", true, nullptr},
    {"OP_FORNECEDMP", "DESCRICAO", "DESCRICAO", false, nullptr},

    {"OP_INIAUTO", "COD_INI", "COD_INI", true, nullptr},
    {"OP_INIAUTO", "COD_AUTO", "COD_AUTOCLAVE", false, nullptr},
    {"OP_INIAUTO", "DATA", "DATA", false, nullptr},
    {"OP_INIAUTO", "HORA", "HORA_TIME", false, nullptr},
    {"OP_INIAUTO", "NOME_USUARIO", "CHAR20", false, nullptr},
    {"OP_INIAUTO", "COD_USUARIO", "COD_USUARIO", false, nullptr},
    {"OP_INIAUTO", "COD_OPERACAO", "COD_OPERACAO", false, "310"},

    {"OP_LOGCAN", "COD_LOG", "COD_LOG", true, nullptr},
    {"OP_LOGCAN", "DESC_LOG", "VARCHAR(1000) CHARACTER SET NONE", true, nullptr},
    {"OP_LOGCAN", "COD_OPERACAO", "COD_OPERACAO", true, nullptr},
    {"OP_LOGCAN", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_LOGCAN", "COD_USUARIO", "COD_USUARIO", true, nullptr},

    {"OP_MAQRASPA", "COD_MAQ", "COD_MAQRASPA", true, nullptr},
    {"OP_MAQRASPA", "DESC_MAQ", "DESCRICAO", true, nullptr},

    {"OP_MEDIDA", "COD_MEDIDA", "COD_MEDI", true, nullptr},
    {"OP_MEDIDA", "DESC_MEDIDA", "DESCRICAO", true, nullptr},
    {"OP_MEDIDA", "NUMARO", "NUMARO", false, nullptr},
    {"OP_MEDIDA", "PESOSAIDA", "PESOSAIDA", true, nullptr},
    {"OP_MEDIDA", "NUMLONAS", "NUMLONAS", false, nullptr},
    {"OP_MEDIDA", "PERIMPNEU", "PERIMPNEU", false, nullptr},
    {"OP_MEDIDA", "COD_TPPNEU", "COD_TPPNEU", true, nullptr},
    {"OP_MEDIDA", "EXP_DBF", "NAO_SIM_NPADRAO", false, nullptr},

    {"OP_MODELO", "COD_MODELO", "COD_MODE", true, nullptr},
    {"OP_MODELO", "COD_FABRICANTE", "COD_FOR", true, nullptr},
    {"OP_MODELO", "DESC_MODELO", "DESCRICAO", true, nullptr},
    {"OP_MODELO", "EXP_DBF", "NAO_SIM_NPADRAO", false, nullptr},

    {"OP_MONTAVULCA", "COD_MONTA", "COD_MONTAVULCA", true, nullptr},
    {"OP_MONTAVULCA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_MONTAVULCA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_MONTAVULCA", "NUMENV", "COD_ACESSORIO", true, nullptr},
    {"OP_MONTAVULCA", "NUMINER", "COD_ACESSORIO", false, nullptr},
    {"OP_MONTAVULCA", "NUMSACO", "COD_ACESSORIO", false, nullptr},
    {"OP_MONTAVULCA", "NUMPRO", "COD_ACESSORIO", false, nullptr},
    {"OP_MONTAVULCA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_MONTAVULCA", "DATA", "DATA", true, nullptr},
    {"OP_MONTAVULCA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_MONTAVULCA", "COD_OPERACAO", "COD_OPERACAO", false, "285"},
    {"OP_MONTAVULCA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_MONTAVULCA", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_MOVIMCF", "COD_MOV", "COD_MOVIMCF", false, nullptr},
    {"OP_MOVIMCF", "CODITEM_MOV", "COD_PRODUTO", true, nullptr},
    {"OP_MOVIMCF", "QTD", "QTDE", true, nullptr},
    {"OP_MOVIMCF", "CUSTMEDIO", "SALDOS", true, nullptr},
    {"OP_MOVIMCF", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_MOVIMCF", "COD_OPERACAO", "COD_OPERACAO", true, nullptr},
    {"OP_MOVIMCF", "REG_OPERACAO", "COD_EXAM", true, nullptr},
    {"OP_MOVIMCF", "EFETUADO", "SIM_NAO", true, nullptr},
    {"OP_MOVIMCF", "DATA", "DATA", true, nullptr},
    {"OP_MOVIMCF", "HORA", "HORA_TIME", true, nullptr},

    {"OP_NCONF", "COD_NCONF", "COD_NCONF", true, nullptr},
    {"OP_NCONF", "DESC_NCONF", "CHAR100", true, nullptr},
    {"OP_NCONF", "CAUSA", "CHAR100", true, nullptr},
    {"OP_NCONF", "COD_OPERACAO", "COD_OPERACAO", true, nullptr},

    {"OP_OBSESCAREACAO", "COD_OBS", "COD_OBS", true, nullptr},
    {"OP_OBSESCAREACAO", "DESC_OBS", "DESCRICAO", true, nullptr},

    {"OP_OBSEXAMEINI", "COD_OBS", "COD_OBS", true, nullptr},
    {"OP_OBSEXAMEINI", "DESC_OBS", "DESCRICAO", true, nullptr},

    {"OP_OPERACOES_REP", "COD_OPER_REP", "NUMERIC(15,0)", true, nullptr},
    {"OP_OPERACOES_REP", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_OPERACOES_REP", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_OPERACOES_REP", "OPER_ORIG", "COD_OPERACAO", true, nullptr},
    {"OP_OPERACOES_REP", "OPER_REP", "COD_OPERACAO", true, nullptr},
    {"OP_OPERACOES_REP", "COD_EXAM", "COD_EXAM", false, nullptr},
    {"OP_OPERACOES_REP", "REALIZADA", "SIM_NAO_NPADRAO", true, nullptr},

    {"OP_PARAM", "COD_PARAM", "COD_PARAM", true, nullptr},
    {"OP_PARAM", "LIBERA_FLUXO", "NAO_SIM_NPADRAO", false, nullptr},
    {"OP_PARAM", "IMPR_AUT_RASPA", "SIM_NAO", false, nullptr},
    {"OP_PARAM", "IMPR_AUT_EXAMFIM", "SIM_NAO_NPADRAO", false, nullptr},
    {"OP_PARAM", "APROV_DADOS_CADPNEU", "SIM_NAO_NPADRAO", false, nullptr},
    {"OP_PARAM", "VR_UNIT_CARAC", "VALOR_7-2", false, nullptr},
    {"OP_PARAM", "TEMPO_INER_ESP", "HORA_TIME", false, nullptr},
    {"OP_PARAM", "TEMPO_ENV_ESP", "HORA_TIME", false, nullptr},
    {"OP_PARAM", "TEMPO_SACOAR_ESP", "HORA_TIME", false, nullptr},
    {"OP_PARAM", "TEMPO_PROT_ESP", "HORA_TIME", false, nullptr},
    {"OP_PARAM", "LOGO_OPER", "VARCHAR(80)", false, nullptr},
    {"OP_PARAM", "EXPAND_FORM", "NAO_SIM_NPADRAO", false, nullptr},
    {"OP_PARAM", "PERIMETRO_INI", "VALOR_7-3", false, "0"},
    {"OP_PARAM", "PERIMETRO_FIM", "VALOR_7-3", false, "0"},
    {"OP_PARAM", "OPER_APLIC_LIG", "NAO_SIM_NPADRAO", true, nullptr},
    {"OP_PARAM", "ENC_AUTO_TOTAL", "SIM_NAO_NPADRAO", false, nullptr},
    {"OP_PARAM", "LOGO_PRINCIPAL", "VARCHAR(80)", false, nullptr},
    {"OP_PARAM", "MODELO_ETIQUETA_RASPA", "NUMERIC(1,0)", false, "1"},
    {"OP_PARAM", "MODELO_ETIQUETA_EXAMF", "NUMERIC(1,0)", false, "1"},
    {"OP_PARAM", "RECAPE_INI", "NUMERIC(1,0)", false, "0"},
    {"OP_PARAM", "RECAPE_FIM", "NUMERIC(1,0)", false, "5"},
    {"OP_PARAM", "DESLIGA", "SIM_NAO_NPADRAO", false, nullptr},
    {"OP_PARAM", "CODACES_AUTOMATICO", "SIM_NAO_NPADRAO", true, nullptr},
    {"OP_PARAM", "ORIG_DESC_DANO_LAUDO", "INTEIRO", false, "0"},
    {"OP_PARAM", "VER_CV", "INTEIRO", false, nullptr},

    {"OP_PREMATER", "COD_PREMATER", "COD_PREMATER", true, nullptr},
    {"OP_PREMATER", "DESC_PREMATER", "DESCRICAO", true, nullptr},

    {"OP_PREMOLD", "COD_PREMOLD", "COD_PREMOLD", true, nullptr},
    {"OP_PREMOLD", "COD_PROD", "COD_PRODUTO", true, nullptr},
    {"OP_PREMOLD", "COD_DES", "COD_DESEN", true, nullptr},
    {"OP_PREMOLD", "COD_FOR", "COD_FOR", true, nullptr},
    {"OP_PREMOLD", "COD_MEDIDA", "UNIDADE", true, nullptr},
    {"OP_PREMOLD", "DESC_PREMOLD", "DESCRICAO", true, nullptr},
    {"OP_PREMOLD", "LARGBANDA", "VALOR_7-3", true, nullptr},
    {"OP_PREMOLD", "COMPLEM", "QUANTIDADE_5-2", true, nullptr},
    {"OP_PREMOLD", "COMPBANDA", "VALOR_7-2", true, nullptr},
    {"OP_PREMOLD", "NUMBANROLO", "QUANTIDADE", true, nullptr},
    {"OP_PREMOLD", "PESOBANDA", "VALOR_10-5", true, nullptr},
    {"OP_PREMOLD", "PESOROLO", "VALOR_10-5", true, nullptr},

    {"OP_PREPBANDA", "COD_PREPBANDA", "COD_PREPBANDA", true, nullptr},
    {"OP_PREPBANDA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_PREPBANDA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_PREPBANDA", "COD_FOR", "COD_FOR", true, nullptr},
    {"OP_PREPBANDA", "COD_PREMOLD", "COD_PREMOLD", false, nullptr},
    {"OP_PREPBANDA", "COD_LOTE1", "QUANTIDADE", true, nullptr},
    {"OP_PREPBANDA", "COD_LOTE2", "QUANTIDADE", false, nullptr},
    {"OP_PREPBANDA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_PREPBANDA", "DATA", "DATA", true, nullptr},
    {"OP_PREPBANDA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_PREPBANDA", "COD_OPERACAO", "COD_OPERACAO", false, "200"},
    {"OP_PREPBANDA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_PREPBANDA", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_PREPMANC", "COD_PREPMANC", "COD_PREPMANC", true, nullptr},
    {"OP_PREPMANC", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_PREPMANC", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_PREPMANC", "QTD_MANC", "QUANTIDADE_2-0", true, nullptr},
    {"OP_PREPMANC", "APROVADO", "SIM_NAO_NUM", true, nullptr},
    {"OP_PREPMANC", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_PREPMANC", "DATA", "DATA", true, nullptr},
    {"OP_PREPMANC", "HORA", "HORA_TIME", true, nullptr},
    {"OP_PREPMANC", "COD_OPERACAO", "COD_OPERACAO", false, "180"},
    {"OP_PREPMANC", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_PREPMANC", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_PREPMANC", "UTILIZA", "SIM_NAO", false, nullptr},

    {"OP_PREXMED", "COD_PREXMED", "COD_PREXMED", true, nullptr},
    {"OP_PREXMED", "COD_PRE", "COD_PREMOLD", true, nullptr},
    {"OP_PREXMED", "COD_MED", "COD_MEDI", true, nullptr},

    {"OP_PROCESSO", "COD_PROCESSO", "COD_PROCES", true, nullptr},
    {"OP_PROCESSO", "TIPO_PROCESSO", "TIPO_PROCESSO", false, nullptr},
    {"OP_PROCESSO", "DESC_PROCESSO", "DESCRICAO", true, nullptr},
    {"OP_PROCESSO", "FLUXO_PROCESSO", "TIPO_PROCESSO", false, nullptr},
    {"OP_PROCESSO", "EXP_DBF", "NAO_SIM_NPADRAO", false, nullptr},
    {"OP_PROCESSO", "COD_FLUXO", "INTEIRO", false, nullptr},
    {"OP_PROCESSO", "COD_TIPO_FLUXO", "TIPO_PROCESSO", false, nullptr},
    {"OP_PROCESSO", "OPER_L_FAT", "OPERACAO", false, nullptr},

    {"OP_RASPA", "COD_RASPA", "COD_RASPA", true, nullptr},
    {"OP_RASPA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_RASPA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_RASPA", "MAQRASPA", "COD_MAQRASPA", true, nullptr},
    {"OP_RASPA", "PERIMETRO", "VALOR_7-3", true, nullptr},
    {"OP_RASPA", "RAIO", "QUANTIDADE_2-0", true, nullptr},
    {"OP_RASPA", "COD_PREMOLD", "COD_PREMOLD", true, nullptr},
    {"OP_RASPA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_RASPA", "DATA", "DATA", true, nullptr},
    {"OP_RASPA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_RASPA", "COD_OPERACAO", "COD_RASPA", false, "150"},
    {"OP_RASPA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_RASPA", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_RECEXAMINI", "COD_EXAM", "COD_EXAM", true, nullptr},
    {"OP_RECEXAMINI", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_RECEXAMINI", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_RECEXAMINI", "COD_RECUSA1", "COD_DANO", true, nullptr},
    {"OP_RECEXAMINI", "COD_RECUSA2", "COD_DANO", false, nullptr},
    {"OP_RECEXAMINI", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_RECEXAMINI", "DATA", "DATA", true, nullptr},
    {"OP_RECEXAMINI", "HORA", "HORA", true, nullptr},
    {"OP_RECEXAMINI", "COD_OPERACAO", "COD_OPERACAO", false, "140"},
    {"OP_RECEXAMINI", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_RECEXAMINI", "ALTERADO", "SIM_NAO", false, nullptr},

    {"OP_ROLETADEIRA", "COD_ROLET", "COD_ROLETADEIRA", false, nullptr},
    {"OP_ROLETADEIRA", "DESC_ROLET", "DESCRICAO", true, nullptr},

    {"OP_TPACESSORIO", "COD_TPACES", "COD_TIPOACESSORIO", true, nullptr},
    {"OP_TPACESSORIO", "DESCRICAO", "DESCRICAO", true, nullptr},

    {"OP_TPBORRA", "COD_BORRA", "COD_BORRA", true, nullptr},
    {"OP_TPBORRA", "DESC_BORRA", "DESCRICAO", true, nullptr},

    {"OP_TPPNEU", "COD_TP", "COD_TPPNEU", true, nullptr},
    {"OP_TPPNEU", "DESC_TP", "DESCRICAO", true, nullptr},

    {"OP_VULCA", "COD_VULCA", "INTEGER", true, nullptr},
    {"OP_VULCA", "COD_PNEU", "COD_PNEU", true, nullptr},
    {"OP_VULCA", "REPROCESSO", "REPROCESSO", true, nullptr},
    {"OP_VULCA", "COD_AUTO", "COD_AUTOCLAVE", true, nullptr},
    {"OP_VULCA", "NUM_ORDEM", "NUM_ORDEM", true, nullptr},
    {"OP_VULCA", "COD_USUARIO", "COD_USUARIO", true, nullptr},
    {"OP_VULCA", "DATA", "DATA", true, nullptr},
    {"OP_VULCA", "HORA", "HORA_TIME", true, nullptr},
    {"OP_VULCA", "COD_OPERACAO", "COD_OPERACAO", false, "290"},
    {"OP_VULCA", "NOME_USUARIO", "CHAR20", true, nullptr},
    {"OP_VULCA", "ALTERADO", "SIM_NAO", false, nullptr},
    {"OP_VULCA", "INICIADO", "COD_INI", false, nullptr},
    {"OP_VULCA", "ENCERRADO", "SIM_NAO_NPADRAO", false, nullptr},
};

// Fixture for the tests below. They share one attachment, opened once per suite and held in a
// static pointer, and each test checks in SetUp that the open succeeded before using db(). gtest
// calls SetUpTestSuite before the first test of the suite and TearDownTestSuite after the last
// one. Rows written by one test therefore stay visible to the tests that run after it, so each
// test picks key values no other test uses.
class BaselineShopfloorTables : public ::testing::Test {
protected:
    // One copy serves the whole suite; each test touches rows of its own.
    static void SetUpTestSuite() {
        // A failure to open is caught and kept as text instead of escaping from suite setup. Every
        // test then fails in SetUp with that text, rather than the suite stopping without saying
        // which database step went wrong.
        try {
            // The attachment is built on the heap from what openFreshBaseline returns for the
            // label "shopfloor_tables". If either the call or the constructor throws, the
            // assignment never happens and db_ keeps its null value, which is what SetUp checks
            // for.
            db_ = new fb::Attachment(testdb::openFreshBaseline("shopfloor_tables"));
        } catch (const std::exception& e) {
            // Only exceptions derived from std::exception are caught here. The message is copied
            // into setupError_ because e stops existing when the handler ends. Anything thrown
            // that is not a std::exception passes this handler untouched.
            setupError_ = e.what();
        }
    }
    // Runs once after the last test of the suite and releases the shared attachment.
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing in C++, so this is harmless when setup failed and
        // db_ was never assigned.
        delete db_;
        // Resetting to null keeps the SetUp check meaningful if the suite is set up again in the
        // same process. A dangling pointer left here would compare unequal to nullptr and let a
        // test run against freed memory.
        db_ = nullptr;
    }
    // A fatal assertion in SetUp makes gtest skip the test body, so no test reaches db() with a
    // null pointer. The streamed text is the message saved by SetUpTestSuite; it is empty when
    // nothing was caught there.
    void SetUp() override { ASSERT_NE(db_, nullptr) << "no baseline database: " << setupError_; }
    // Dereferences db_ without a check, so it is only valid once SetUp has passed in the current
    // test. It is static so that the static helper readOpTables can call it too.
    static fb::Attachment& db() { return *db_; }

    // Every column of every user table whose name begins with OP_, by table, in position order.
    static std::map<std::string, std::vector<catalog::Column>> readOpTables() {
        // The filter is SQL text over the relations table aliased R. STARTING WITH compares a
        // literal prefix, so the underscore in 'OP_' is not a wildcard as it would be in LIKE.
        // RDB$VIEW_BLR IS NULL drops views, and COALESCE treats a missing system flag as 0, so
        // such relations count as user tables. Any user table starting with OP_ lands in the map,
        // including ones kColumns does not list. kColumns spells the third field either as a
        // domain name or as a declared type such as NUMERIC(15,0), and Declared is the spelling
        // requested for this read.
        return catalog::columnsByTable(db(),
                                       "R.RDB$RELATION_NAME STARTING WITH 'OP_'"
                                       "   AND R.RDB$VIEW_BLR IS NULL AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0",
                                       catalog::Spelling::Declared);
    }

private:
    // Owned through a raw pointer: allocated in SetUpTestSuite, freed in TearDownTestSuite, and
    // null outside that span or when opening failed.
    static fb::Attachment* db_;
    // Empty unless SetUpTestSuite caught an exception; then it holds that exception's message for
    // SetUp's failure text.
    static std::string setupError_;
};

// Static data members declared in the class without inline need exactly one definition outside it,
// or the program fails to link once they are used. Starting at null is what lets SetUp detect a
// failed open.
fb::Attachment* BaselineShopfloorTables::db_ = nullptr;
// Default-constructed as empty, so SetUp's failure text has nothing after the colon when no
// exception was caught.
std::string BaselineShopfloorTables::setupError_;

// Checks the catalog against kColumns in both directions: every expected table exists, no other
// OP_ table exists, and within each table the columns match the entries given for it. Each
// kColumns entry reads, in order: table, column, domain or declared type, whether the column
// itself is NOT NULL, and the column's own default text or nullptr.
TEST_F(BaselineShopfloorTables, EveryColumnAsDeclaredAndNoOther) {
    // Keyed by table name, so tables come out in std::map's sorted order, which need not match the
    // block order in kColumns. The vectors hold pointers into kColumns, which has static storage
    // and outlives the test.
    std::map<std::string, std::vector<const ExpectedColumn*>> expected;
    // Appending in array order keeps each table's entries in the order they are written, which is
    // the column position order expected for that table. A table's entries need not be contiguous:
    // a stray entry further down the array would be appended to the end of that table's list.
    for (const auto& e : kColumns) expected[e.table].push_back(&e);
    // kColumns names 54 distinct tables. A table name misspelt into a new name adds a key and
    // changes this count. The test then stops here, instead of reporting the real table as short a
    // column and the misspelt one as missing.
    ASSERT_EQ(expected.size(), 54u);

    // Read once. From here on the test compares two maps keyed the same way: expected built from
    // the array, actual read from the system tables.
    const auto actual = readOpTables();
    // Tables in the database that kColumns does not list. EXPECT is used rather than ASSERT so
    // every extra and every missing table is reported in one run; cols goes unused in these two
    // loops.
    for (const auto& [t, cols] : actual) EXPECT_TRUE(expected.count(t)) << "unexpected table " << t;
    // The reverse direction: tables listed in kColumns that the database lacks.
    for (const auto& [t, cols] : expected) EXPECT_TRUE(actual.count(t)) << "missing table " << t;

    // want holds the expected entries for one table, in position order.
    for (const auto& [table, want] : expected) {
        // Attaches the table name to every failure raised during this iteration, including those
        // raised inside expectColumns, so a column mismatch can be traced to its table. The trace
        // ends with the loop body.
        SCOPED_TRACE(table);
        const auto it = actual.find(table);
        // Without this skip, it->second would dereference end(). The missing table has already
        // failed in the loop above, so no report is lost.
        if (it == actual.end()) continue;  // reported above
        // Compares the expected entries with the columns read back for the same table; what counts
        // as a match is decided inside expectColumns.
        catalog::expectColumns(want, it->second);
    }
}

// Defaults as the server applies them: the columns' own, and the domain's where
// the column has none (which also fills the NOT NULL flags left out).
TEST_F(BaselineShopfloorTables, DefaultsFillOmittedColumns) {
    // Only the key is given, so the server fills every other column. 77 is a key no other test
    // writes, and because the suite shares one database the row stays for later tests. The insert
    // itself is part of the check. OPER_APLIC_LIG and CODACES_AUTOMATICO are NOT NULL and have no
    // default of their own in kColumns. If their domains supplied no default, this statement would
    // throw and fail the test.
    db().execute("INSERT INTO OP_PARAM (COD_PARAM) VALUES (77)");
    // The twelve columns cover three cases. RECAPE_*, MODELO_ETIQUETA_*, PERIMETRO_* and
    // ORIG_DESC_DANO_LAUDO have their own column default. LIBERA_FLUXO, OPER_APLIC_LIG and
    // CODACES_AUTOMATICO take a default from their domain. IMPR_AUT_RASPA and VER_CV have no
    // default at all.
    const fb::Result r = db().query(
        "SELECT RECAPE_INI, RECAPE_FIM, MODELO_ETIQUETA_RASPA, MODELO_ETIQUETA_EXAMF,"
        "       PERIMETRO_INI, PERIMETRO_FIM, ORIG_DESC_DANO_LAUDO, LIBERA_FLUXO,"
        "       OPER_APLIC_LIG, CODACES_AUTOMATICO, IMPR_AUT_RASPA, VER_CV"
        "  FROM OP_PARAM WHERE COD_PARAM = 77");
    // Exactly one row for key 77. ASSERT is used so the first() calls below never run against an
    // empty result.
    ASSERT_EQ(r.rows.size(), 1u);
    // RECAPE_INI is NUMERIC(1,0) with its own default 0; with scale 0 the text carries no decimal
    // point.
    EXPECT_EQ(r.first("RECAPE_INI"), "0");
    // The two RECAPE columns share a type but not a default (0 and 5), so this pair shows each
    // value comes from that column's own default.
    EXPECT_EQ(r.first("RECAPE_FIM"), "5");
    // Both MODELO_ETIQUETA columns are NUMERIC(1,0) with their own default 1.
    EXPECT_EQ(r.first("MODELO_ETIQUETA_RASPA"), "1");
    EXPECT_EQ(r.first("MODELO_ETIQUETA_EXAMF"), "1");
    // PERIMETRO_INI's own default 0 comes back as 0.000. The expected text carries three places
    // after the point, as read back for this column's type, so comparing with "0" would fail.
    EXPECT_EQ(r.first("PERIMETRO_INI"), "0.000");
    // PERIMETRO_FIM shares type and default with PERIMETRO_INI and is expected in the same form.
    EXPECT_EQ(r.first("PERIMETRO_FIM"), "0.000");
    // ORIG_DESC_DANO_LAUDO is INTEIRO with its own default 0. VER_CV, below, shares that domain
    // and stays NULL, so this 0 cannot come from the domain.
    EXPECT_EQ(r.first("ORIG_DESC_DANO_LAUDO"), "0");
    // LIBERA_FLUXO has no default of its own (nullptr in kColumns) yet reads N, so the value comes
    // from the domain NAO_SIM_NPADRAO.
    EXPECT_EQ(r.first("LIBERA_FLUXO"), "N");
    // OPER_APLIC_LIG is NOT NULL and was left out of the insert. Its N comes from the same domain,
    // which is why the insert at the top was accepted.
    EXPECT_EQ(r.first("OPER_APLIC_LIG"), "N");
    // CODACES_AUTOMATICO is on SIM_NAO_NPADRAO and is NOT NULL. It too reads N with no default of
    // its own, so both NPADRAO domains are expected to default to N.
    EXPECT_EQ(r.first("CODACES_AUTOMATICO"), "N");
    // first() gives std::nullopt for SQL NULL. IMPR_AUT_RASPA is nullable and has no own default,
    // so leaving it out leaves it NULL. By contrast, the OP_CADPNEU columns on SIM_NAO reach N
    // only through their own 'N' default.
    EXPECT_EQ(r.first("IMPR_AUT_RASPA"), std::nullopt);  // SIM_NAO has no default
    // VER_CV is on INTEIRO with no column default and stays NULL, showing that INTEIRO supplies no
    // default.
    EXPECT_EQ(r.first("VER_CV"), std::nullopt);

    // A default applies only when a column is left out of the insert. Naming the column with an
    // explicit NULL bypasses the domain default, so the NOT NULL constraint rejects the row and
    // execute is expected to throw fb::Error. Because the statement fails, no row with key 78 is
    // left behind.
    EXPECT_THROW(db().execute("INSERT INTO OP_PARAM (COD_PARAM, CODACES_AUTOMATICO) VALUES (78, NULL)"), fb::Error)
        << "CODACES_AUTOMATICO is NOT NULL";
}

// OP_ROLETADEIRA has no key in a new database: a roller code may repeat.
TEST_F(BaselineShopfloorTables, RollersMayShareACode) {
    // Both inserts use code 4242, which no other test writes. If COD_ROLET carried a primary key
    // or unique constraint, the second insert would throw, and gtest would report the test as
    // failed on that exception.
    db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (4242, 'Roletadeira A')");
    // Same code as the row above, with a different description, so the two rows differ only
    // outside COD_ROLET.
    db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (4242, 'Roletadeira B')");
    // Filtering on 4242 keeps other rows in the table from affecting the count; N is the alias
    // read below.
    const fb::Result r = db().query("SELECT COUNT(*) AS N FROM OP_ROLETADEIRA WHERE COD_ROLET = 4242");
    // The count comes back as text, so it is compared with "2". Exactly two rows shows the second
    // insert was stored alongside the first rather than rejected.
    EXPECT_EQ(r.first("N"), "2");
}

// The key drawn for a new OP_ACESXMED row follows its generator's start value
// 129372: six digits, which the NUMERIC(5,0) column (stored as a 32-bit
// integer) accepts.
TEST_F(BaselineShopfloorTables, AccessorySizeKeyBeyondFiveDigits) {
    // Only the two nullable columns are named, both as NULL. COD_ACESXMED is NOT NULL in kColumns
    // yet left out, so this insert succeeds only if the server supplies the key at insert time.
    db().execute("INSERT INTO OP_ACESXMED (COD_ACES, COD_MED) VALUES (NULL, NULL)");
    // MAX reads the highest key in the table instead of fetching the new row by key. No other test
    // here writes OP_ACESXMED, so this is the key just drawn, as long as the new database's table
    // holds no higher key.
    const fb::Result r = db().query("SELECT MAX(COD_ACESXMED) AS K FROM OP_ACESXMED");
    // 129373 is the start value 129372 plus one, the first value drawn. It has six digits, above
    // the 99999 that five digits of precision would suggest, and the test expects it stored
    // unchanged rather than rejected.
    EXPECT_EQ(r.first("K"), "129373");
}

}  // namespace
