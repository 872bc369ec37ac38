// Rows that stop a step from filling a column, and rows a step drops by
// design, on a plant's live rows: the run lists them before the first step,
// says in one Portuguese alert what happened, and once the rows are corrected
// the next run ends where an upgrade of the corrected rows ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/verificacoes/chaves.h"
#include "steps/catalogue.h"
#include "tests/support/esquema.h"
#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::contem;
using passos_check::linhasDe;

struct Caso {
    const char* nome;
    int versao;                           // stored version the run starts from
    std::vector<std::string> semFks;      // tables whose baseline foreign keys the rows do without
    std::vector<std::string> linhas;      // the plant's rows, with those that stop the step
    std::vector<std::string> correcao;    // what a person does about them
    std::vector<std::string> antes;       // pieces of the list shown before the first step
    std::vector<std::string> alerta;      // pieces of one alert of the first run
    std::vector<std::string> comparadas;  // queries whose rows end as in an upgrade of the corrected rows
    std::vector<std::string> exigidas;    // required constraints in place at the end
};

const std::string kEntrada =
    "INSERT INTO OP_ENTPNEU (COD_ENTRADA, NUMCOLETA, COD_CLI, COD_VENDEDOR, COD_REPRE, VRUNITCARCA, QTDPNEU, "
    "DTEMISSAO, DTENTRADA, NFREMESSA, COD_USUARIO, DATA, NOME_USUARIO, COD_NUCLEO) VALUES ";
const std::string kCusto =
    "INSERT INTO OP_CUST_PROD (COD_CUS, COD_PROD, DATA_INI, DATA_FIM, VR_CUSTO, USUARIO) VALUES ";

// The intake of the live tyres, from a plant's branch (NUCLEOS 7).
const std::vector<std::string> kEntradaViva = {
    "INSERT INTO NUCLEOS (COD_NUCLEO, DESCRICAO, STATUS) VALUES (7, 'FILIAL', 'A')",
    kEntrada + "(1, 1, 1, 1, 1, 1, 2, '2024-01-02', '2024-01-02', 'S', 1, '2024-01-02', 'U', 7)"};

const Caso kCasos[] = {
    {"entrada_repetida_versao_1",
     1,
     {"OP_ENTPNEU"},
     {kEntrada + "(2, 1, 1, 1, 1, 1, 1, '2024-01-03', '2024-01-03', 'S', 1, '2024-01-03', 'U', 0)",
      "insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, "
      "cod_medida, cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso) "
      "values (3, 2, 1, '3', 1, 1, 1, 1, 1, 1, 1, 1)",
      // the same intake typed twice, under another collection number
      kEntrada + "(1, 2, 1, 1, 1, 1, 2, '2024-01-02', '2024-01-02', 'S', 1, '2024-01-02', 'U', 7)"},
     {"DELETE FROM OP_ENTPNEU WHERE COD_ENTRADA = 1 AND NUMCOLETA = 2"},
     {"Passo 2, tabela OP_CADPNEU", "COD_NUCLEO de cada pneu", "COD_ENTRADA", "1 (2 linhas)"},
     {"Passo 2, tabela OP_CADPNEU", "COD_NUCLEO de cada pneu", "não foi feito", "1 (2 linhas)",
      "multiple rows in singleton select"},
     {"SELECT COD_PNEU, COD_NUCLEO FROM OP_CADPNEU ORDER BY 1"},
     {"PK_OP_ENTPNEU"}},
    {"nucleo_inexistente_versao_1",
     1,
     {"OP_ENTPNEU"},
     {kEntrada + "(2, 1, 1, 1, 1, 1, 1, '2024-01-03', '2024-01-03', 'S', 1, '2024-01-03', 'U', 99)",
      "insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, "
      "cod_medida, cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso) "
      "values (3, 2, 1, '3', 1, 1, 1, 1, 1, 1, 1, 1)"},
     {"UPDATE OP_ENTPNEU SET COD_NUCLEO = 7 WHERE COD_ENTRADA = 2"},
     {"Passo 2, tabela OP_CADPNEU", "COD_NUCLEO de entrada sem linha correspondente em NUCLEOS", "99 (1 linha)"},
     {"Passo 2, tabela OP_CADPNEU", "COD_NUCLEO de cada pneu", "não foi feito", "99 (1 linha)",
      "FK_OP_CADPNEU_NUCLEOS"},
     {"SELECT COD_PNEU, COD_NUCLEO FROM OP_CADPNEU ORDER BY 1"},
     {"PK_OP_ENTPNEU"}},
    {"duas_raspagens_versao_18",
     18,
     {"OP_ENTPNEU"},
     {"INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, COD_USUARIO, "
      "DATA, HORA, NOME_USUARIO) VALUES (2, 1, 1, 1, 2600, 1, 1, 1, '2024-01-02', '10:00', 'U')"},
     {"DELETE FROM OP_RASPA WHERE COD_RASPA = 2"},
     {"Passo 19, tabela OP_COBERTURA", "NOT NULL em OP_COBERTURA.COD_RASPA", "1/1/1 (1 linha)"},
     {"Passo 19, tabela OP_COBERTURA", "NOT NULL em OP_COBERTURA.COD_RASPA", "1/1/1 (1 linha)"},
     {"SELECT COD_COB, COD_RASPA FROM OP_COBERTURA ORDER BY 1"},
     {"OP_COBERTURA.COD_RASPA", "FK_OP_COBERTURA_OP_RASPA"}},
    {"dois_parametros_versao_16",
     16,
     {"OP_ENTPNEU"},
     {"INSERT INTO OP_PARAM (COD_PARAM, OPER_APLIC_LIG, CODACES_AUTOMATICO) VALUES (2, 'N', 'N')"},
     {"DELETE FROM OP_PARAM WHERE COD_PARAM = 2"},
     {"Passo 17, tabela OP_PARAM", "MAX_LOTE igual a MIN_LOTE", "OP_PARAM com mais de uma linha",
      "Passo 19, tabela OP_COBERTURA", "OP_COBERTURA_AU0"},
     {"Passo 17, tabela OP_PARAM", "MAX_LOTE igual a MIN_LOTE", "não foi feito", "multiple rows in singleton select"},
     {"SELECT MIN_LOTE, MAX_LOTE FROM OP_PARAM", "SELECT COD_COB, COD_RASPA FROM OP_COBERTURA ORDER BY 1"},
     {"OP_COBERTURA.COD_RASPA", "FK_OP_COBERTURA_OP_RASPA"}},
    {"custos_primeiro_formato_versao_5",
     5,
     {"OP_ENTPNEU"},
     {kCusto + "(1, 'PM-1', '2024-01-01', '2024-06-30', 12.5, 'T')",
      kCusto + "(2, 'PM-1', '2024-07-01', '2024-12-31', 13.75, 'T')"},
     // nothing to correct: the periods go by design (an upgrade without them ends the same)
     {"DELETE FROM OP_CUST_PROD"},
     {"Passo 6, tabela OP_CUST_PROD", "2 linhas de períodos de custo do primeiro formato", "1/PM-1/2024-01-01",
      "2/PM-1/2024-07-01", "cópia de segurança desta execução"},
     {"Passo 6, tabela OP_CUST_PROD", "2 linhas de períodos de custo do primeiro formato", "descartadas",
      "1/PM-1/2024-01-01", "2/PM-1/2024-07-01", "cópia de segurança desta execução"},
     {"SELECT COUNT(*) FROM OP_CUST_PROD"},
     {}},
    {"contador_de_autoclave_versao_29",
     29,
     {"OP_ENTPNEU"},
     {"INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE, NUMPASATUAL) VALUES (3, 'AUTOCLAVE', 40)"},
     // what the recount gives an autoclave without history
     {"UPDATE OP_AUTOCLAVE SET NUMPASATUAL = NULL WHERE COD_AUTOCLAVE = 3"},
     {"Passo 30, tabela OP_AUTOCLAVE", "1 linha de contadores de passadas", "3/40/<nulo>"},
     {"Passo 30, tabela OP_AUTOCLAVE", "1 linha de contadores de passadas", "substituídas", "3/40/<nulo>"},
     {"SELECT COD_AUTOCLAVE, NUMPASATUAL FROM OP_AUTOCLAVE ORDER BY 1"},
     {}},
};

const steps::Restricao* exigida(const std::string& chave) {
    for (const auto* s : steps::comRestricao())
        if (engine::chaveDe(*s->restricao) == chave) return &*s->restricao;
    return nullptr;
}

std::string faltando(const std::string& t, const std::vector<std::string>& partes) {
    for (const auto& p : partes)
        if (!contem(t, p)) return p;
    return "";
}

// A baseline copy brought to `c.versao`, holding the live rows and the case's.
void prepara(testdb::Harness& h, const Caso& c, bool corrigida) {
    h.conv.leINI();
    h.conv.abreConexoes();
    live::fill(h.db());
    if (!c.semFks.empty()) passos_check::semChavesEstrangeiras(h.db(), c.semFks);
    for (const auto& l : kEntradaViva) h.db().execute(l);
    h.conv.aplicaPassos(1, c.versao);
    ASSERT_FALSE(h.conv.excecoes) << passos_check::alertas(h);
    passos_check::defineVersao(h.db(), c.versao);
    for (const auto& l : c.linhas) h.db().execute(l);
    if (corrigida)
        for (const auto& l : c.correcao) h.db().execute(l);
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
}

std::vector<std::string> comparadas(fb::Attachment& db, const Caso& c) {
    std::vector<std::string> v = esquema::linhas(db);
    v.push_back(live::values(db));
    for (const auto& q : c.comparadas)
        for (const auto& l : linhasDe(db, q)) v.push_back(q + " -> " + l);
    return v;
}

std::string lido(const std::string& arquivo) {
    std::ifstream in(arquivo);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Preenchimentos : public ::testing::TestWithParam<Caso> {};

TEST_P(Preenchimentos, ListedAlertedAndFinishedOnceCorrected) {
    const Caso& c = GetParam();

    // An upgrade of the rows as a person would have corrected them first.
    std::vector<std::string> referencia;
    {
        testdb::Harness ref(std::string("preench_ref_") + c.nome);
        prepara(ref, c, true);
        ASSERT_FALSE(HasFatalFailure());
        ref.conv.btnExecClick();
        fb::Attachment db = ref.attach();
        referencia = comparadas(db, c);
    }

    testdb::Harness h(std::string("preench_") + c.nome);
    prepara(h, c, false);
    ASSERT_FALSE(HasFatalFailure());

    // First run: listed before anything changes, one alert, the run goes on.
    h.conv.btnExecClick();
    ASSERT_EQ(h.ui.perguntas.size(), 1u);
    EXPECT_EQ(h.ui.perguntas[0].qual, engine::Pergunta::LinhasRecusadas);
    EXPECT_EQ(faltando(h.ui.perguntas[0].texto, c.antes), "") << h.ui.perguntas[0].texto;
    int quantas = 0;
    std::string nomeada;
    for (size_t i = 1; i < h.ui.alertas.size(); i += 3)
        if (faltando(h.ui.alertas[i], c.alerta).empty()) {
            ++quantas;
            nomeada = h.ui.alertas[i];
        }
    EXPECT_EQ(quantas, 1) << passos_check::alertas(h);
    EXPECT_TRUE(contem(lido(h.dir + "ToRv.log"), c.alerta[0])) << "the log says it too";
    {
        fb::Attachment db = h.attach();
        EXPECT_EQ(passos_check::valor(db, "SELECT FIRST 1 VER_CV FROM OP_PARAM"), "45");
        if (!c.exigidas.empty()) {
            EXPECT_NE(comparadas(db, c), referencia) << "the rows made a difference";
        }
    }

    // Corrected: the next run finishes what the rows stopped, quietly.
    {
        fb::Attachment db = h.attach();
        for (const auto& l : c.correcao) db.execute(l);
    }
    h.ui = testdb::RecordingUi{};
    h.conv.btnExecClick();
    EXPECT_TRUE(h.ui.perguntas.empty()) << h.ui.perguntas[0].texto;
    EXPECT_TRUE(h.ui.alertas.empty()) << passos_check::alertas(h);
    fb::Attachment db = h.attach();
    for (const auto& r : c.exigidas) {
        ASSERT_NE(exigida(r), nullptr) << r;
        EXPECT_TRUE(engine::restricaoPresente(db, *exigida(r))) << r;
    }
    const auto fim = comparadas(db, c);
    EXPECT_EQ(fim, referencia) << esquema::diferenca(referencia, fim);
    // no mark of an unfinished fill is left on any column
    EXPECT_EQ(passos_check::valor(db,
                                  "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$DESCRIPTION STARTING WITH "
                                  "'CVTORV:'"),
              "0");

    // And a run after that has nothing to say.
    h.ui = testdb::RecordingUi{};
    h.conv.btnExecClick();
    EXPECT_TRUE(h.ui.alertas.empty()) << passos_check::alertas(h);
    ASSERT_EQ(h.ui.mensagens.size(), 1u);
    EXPECT_EQ(h.ui.mensagens[0].texto, "SISTEMA JÁ FOI CONVERTIDO!");
}

INSTANTIATE_TEST_SUITE_P(Casos, Preenchimentos, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// Rows a fill would have failed on are read again after it only when what
// makes it fail may be missing: the proof asked instead answers from the
// catalogue as it stands.
TEST(Preenchimentos, RowsTheFillFailsOnAreSkippedOnlyWhenItWouldHaveFailed) {
    const steps::Preenchimento* nucleo = nullptr;
    for (const auto* s : steps::comPreenchimento())
        if (s->preenchimento->coluna == "COD_NUCLEO") nucleo = &*s->preenchimento;
    ASSERT_NE(nucleo, nullptr);
    const auto prova = [&](const std::string& motivo) -> std::string {
        for (const auto& i : nucleo->impedimentos)
            if (contem(i.motivo, motivo)) return i.recusadasPeloComando;
        return "";
    };
    struct Caso {
        const char* nome;
        int versao;
        std::vector<std::string> depois;  // statements after the steps
        const char* motivo;
        bool provado;
    } casos[] = {
        {"repetida_sempre", 0, {}, "mais de uma linha em OP_ENTPNEU", true},
        {"sem_nucleo_antes_do_passo", 1, {}, "sem linha correspondente em NUCLEOS", false},
        {"sem_nucleo_com_a_chave", 2, {}, "sem linha correspondente em NUCLEOS", true},
        {"sem_nucleo_sem_a_chave",
         2,
         {"ALTER TABLE OP_CADPNEU DROP CONSTRAINT FK_OP_CADPNEU_NUCLEOS"},
         "sem linha correspondente em NUCLEOS",
         false},
        {"sem_nucleo_chave_de_outra_coluna",
         2,
         {"ALTER TABLE OP_CADPNEU DROP CONSTRAINT FK_OP_CADPNEU_NUCLEOS",
          "ALTER TABLE OP_CADPNEU ADD CONSTRAINT FK_OP_CADPNEU_NUCLEOS FOREIGN KEY (COD_ENTRADA) "
          "REFERENCES NUCLEOS (COD_NUCLEO)"},
         "sem linha correspondente em NUCLEOS",
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string q = prova(c.motivo);
        ASSERT_FALSE(q.empty()) << c.motivo;
        testdb::Harness h(std::string("prova_") + c.nome);
        h.conv.leINI();
        h.conv.abreConexoes();
        if (c.versao > 0) h.conv.aplicaPassos(1, c.versao);
        ASSERT_FALSE(h.conv.excecoes) << passos_check::alertas(h);
        for (const auto& l : c.depois) h.db().execute(l);
        EXPECT_EQ(!h.db().query(q).rows.empty(), c.provado) << q;
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
    }
}

}  // namespace

namespace {

// A database without the table a pending step recounts (a small one, or one
// the host application never completed): nothing of that table is listed
// in the lists before the run (the schema check names it as drift), and the
// server's "Table unknown" never reaches a question;
// the step's own statement says what is missing, as an alert.
TEST(Descartes, TableThatDoesNotExistIsNotListed) {
    testdb::Harness h("descarte_sem_tabela", false);
    h.writeIni(testdb::pequeno("descarte_sem_tabela_db", 29));
    h.ui.resposta = true;
    h.conv.btnExecClick();
    for (const auto& p : h.ui.perguntas) {
        // The schema check after the lists names the missing table as drift,
        // which it is; the lists themselves do not.
        const std::string listas = p.texto.substr(0, p.texto.find("O banco de dados difere do esquema"));
        EXPECT_FALSE(contem(listas, "OP_AUTOCLAVE")) << p.texto;
        EXPECT_FALSE(contem(p.texto, "Table unknown")) << p.texto;
    }
    EXPECT_TRUE(contem(passos_check::alertas(h), "Ver. Atualizada: 30")) << passos_check::alertas(h);
}

}  // namespace
