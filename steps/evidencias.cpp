// What a database holds that tells which steps reached it.
#include "steps/evidencias.h"

namespace steps {

namespace {
// Local makers, whose first argument is the step (0 for the baseline). Only coluna fills tabela;
// the other kinds leave it empty and put the object's name in nome.
Evidencia tabela(int n, std::string t) { return {n, Objeto::Tabela, "", std::move(t)}; }
Evidencia coluna(int n, std::string t, std::string c) { return {n, Objeto::Coluna, std::move(t), std::move(c)}; }
Evidencia gerador(int n, std::string g) { return {n, Objeto::Gerador, "", std::move(g)}; }
Evidencia gatilho(int n, std::string g) { return {n, Objeto::Gatilho, "", std::move(g)}; }
Evidencia dominio(int n, std::string d) { return {n, Objeto::Dominio, "", std::move(d)}; }
Evidencia restricao(int n, std::string r) { return {n, Objeto::Restricao, "", std::move(r)}; }
Evidencia visao(int n, std::string v) { return {n, Objeto::Visao, "", std::move(v)}; }
}  // namespace

// Text for messages. A column reads "TABLE.COLUMN", a table its bare name, and every other kind
// its name after the word for its kind, for example "gerador GEN_EXP_COL".
std::string Evidencia::descricao() const {
    switch (tipo) {
        case Objeto::Tabela: return nome;
        case Objeto::Coluna: return tabela + "." + nome;
        case Objeto::Gerador: return "gerador " + nome;
        case Objeto::Gatilho: return "gatilho " + nome;
        case Objeto::Dominio: return "domínio " + nome;
        case Objeto::Restricao: return "restrição " + nome;
        case Objeto::Visao: return "visão " + nome;
    }
    // Reached only when tipo holds a value outside the enumerators; the bare name is then
    // returned.
    return nome;
}

// Four baseline columns, all with step 0: the parameter key, the tyre key and its intake column,
// and the nucleus key. The vector is built once and returned by reference.
const std::vector<Evidencia>& identidade() {
    static const std::vector<Evidencia> v = {
        coluna(0, "OP_PARAM", "COD_PARAM"),
        coluna(0, "OP_CADPNEU", "COD_PNEU"),
        coluna(0, "OP_CADPNEU", "COD_ENTRADA"),
        coluna(0, "NUCLEOS", "COD_NUCLEO"),
    };
    return v;
}

// Steps that only change data, keys or existing objects (11, 21, 22, 24, 28,
// 30, 35, 37, 44, 45) leave nothing of their own to find. An object that a
// later step removes (TAM_LOTE, renamed by 17; the trigger of 39, dropped by
// 40) still serves: that later step has evidence of its own.
const std::vector<Evidencia>& evidencias() {
    // Thirty-five entries, one per step from 1 to 43 that creates something, in step order. Steps
    // 11, 21, 22, 24, 28, 30, 35 and 37 have no entry, and nothing is listed for 44 or 45. Step 15
    // is found by OP_APLIC_LIG_BD0, one of the three triggers it makes with plain CREATE under a
    // semGatilho condition.
    static const std::vector<Evidencia> v = {
        coluna(1, "OP_CADPNEU", "CD_LOTE_EXP"),
        coluna(2, "OP_CADPNEU", "COD_NUCLEO"),
        coluna(3, "OP_PARAM", "MIN_PREP_MANC"),
        gerador(4, "GEN_OP_CUST_PROD_ID"),
        tabela(5, "OP_MOT_SUCAT"),
        tabela(6, "OP_TAB_CUS"),
        coluna(7, "OP_PARAM", "NOME_CLI_FANT"),
        gatilho(8, "OP_ESCARE_AU0"),
        coluna(9, "OP_PARAM", "PESQ_ENV"),
        restricao(10, "FK_CLIENTES_SICADTP"),
        coluna(12, "OP_CADPNEU", "ORIG_REC"),
        coluna(13, "OP_PARAM", "TAM_LOTE"),
        coluna(14, "OP_PARAM", "BAIXA_ESTOQ"),
        gatilho(15, "OP_APLIC_LIG_BD0"),
        dominio(16, "SIM_NAO_TUDO"),
        coluna(17, "OP_PARAM", "MAX_LOTE"),
        tabela(18, "OP_OPERVEROPER"),
        coluna(19, "OP_COBERTURA", "COD_RASPA"),
        coluna(20, "OP_CADPNEU", "REP_TOT_ATU"),
        coluna(23, "OP_PARAM", "FLUXO_MULTIPLO"),
        dominio(25, "PESOMETRO2"),
        coluna(26, "OP_CADPNEU", "SER_NO_NF"),
        coluna(27, "OP_PARAM", "PESO_BAND_INI"),
        restricao(29, "PK_OP_ROLETADEIRA"),
        coluna(31, "NUCLEOS", "ORIGEM"),
        gerador(32, "GEN_EXP_COL"),
        coluna(33, "OP_PREMOLD", "PRE_COM_LIG"),
        tabela(34, "HIST_LIB_FLUX"),
        visao(36, "VW_CUSTO_MATERIAL_POR_ITEM"),
        coluna(38, "OP_APLIMANC", "COD_MANC6"),
        gatilho(39, "TRG_OP_VULC_ENCERRADO"),
        tabela(40, "HIST_LIB_ACES"),
        tabela(41, "HIST_MANU_OP"),
        coluna(42, "HIST_LIB_FLUX", "COD_USUARIO"),
        tabela(43, "OP_MAPA_CARREGAMENTO"),
    };
    // Function-local static, so every caller shares one list built on the first call.
    return v;
}

}  // namespace steps
