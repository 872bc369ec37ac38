// Rows that a step's key, foreign key or NOT NULL refuses: the run lists them
// before the first step, keeps the old key, names them in one alert, and once
// they are corrected the next run makes what is missing and ends with the
// catalogue of an undisturbed run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/verificacoes/chaves.h"
#include "steps/catalogue.h"
#include "tests/support/esquema.h"
#include "tests/support/harness.h"
#include "tests/support/rows.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::contem;
using passos_check::restricao;

struct Caso {
    const char* nome;
    int versao;                          // stored version the run starts from
    std::vector<std::string> semFks;     // tables whose baseline foreign keys are dropped for the rows
    std::vector<std::string> linhas;     // statements that put the refused rows in
    const char* chaveMantida;            // constraint that must survive as it was ("" none)
    std::vector<std::string> noAlerta;   // pieces of the one alert, and of the list shown before
    std::vector<std::string> correcao;   // statements that make the rows acceptable
    std::vector<std::string> reparadas;  // required constraints the next run makes
};

const std::string kRaspa =
    "INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, COD_USUARIO, "
    "DATA, HORA, NOME_USUARIO) VALUES ";
const std::string kCobertura =
    "INSERT INTO OP_COBERTURA (COD_COB, COD_PNEU, REPROCESSO, NUMROLETA, COD_USUARIO, DATA, HORA, NOME_USUARIO) "
    "VALUES ";
const std::string kEntrada =
    "INSERT INTO OP_ENTPNEU (COD_ENTRADA, NUMCOLETA, COD_CLI, COD_VENDEDOR, COD_REPRE, VRUNITCARCA, QTDPNEU, "
    "DTEMISSAO, DTENTRADA, NFREMESSA, COD_USUARIO, DATA, NOME_USUARIO) VALUES ";

const Caso kCasos[] = {
    {"raspa_repetida",
     18,
     {"OP_RASPA"},
     {kRaspa + "(7, 1, 1, 1, 2500, 1, 1, 1, '2024-01-02', '10:00', 'U')",
      kRaspa + "(7, 2, 1, 1, 2500, 1, 1, 1, '2024-01-02', '10:00', 'U')"},
     "PRIMARY KEY OP_RASPA(COD_RASPA,COD_PNEU,REPROCESSO) index PK_OP_RASPA",
     {"Passo 19, tabela OP_RASPA", "PK_OP_RASPA (COD_RASPA)", "7 (2 linhas)"},
     {"DELETE FROM OP_RASPA WHERE COD_PNEU = 2"},
     {"PK_OP_RASPA", "FK_OP_COBERTURA_OP_RASPA"}},
    {"entrada_repetida",
     26,
     {"OP_ENTPNEU"},
     {kEntrada + "(5, 1, 1, 1, 1, 1, 1, '2024-01-02', '2024-01-02', 'S', 1, '2024-01-02', 'U')",
      kEntrada + "(5, 2, 1, 1, 1, 1, 1, '2024-01-02', '2024-01-02', 'S', 1, '2024-01-02', 'U')"},
     "PRIMARY KEY OP_ENTPNEU(COD_ENTRADA,NUMCOLETA) index PK_OP_ENTPNEU",
     {"Passo 27, tabela OP_ENTPNEU", "PK_OP_ENTPNEU (COD_ENTRADA)", "5 (2 linhas)"},
     {"DELETE FROM OP_ENTPNEU WHERE NUMCOLETA = 2"},
     {"PK_OP_ENTPNEU", "FK_OP_CADPNEU_OP_ENTPNEU"}},
    {"roletadeira_sem_codigo",
     28,
     {},
     {"INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')",
      "INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (2, 'SEM CODIGO')",
      // the key trigger numbers an insert without code; only an update leaves one without
      "UPDATE OP_ROLETADEIRA SET COD_ROLET = NULL WHERE DESC_ROLET = 'SEM CODIGO'"},
     "",
     {"Passo 29, tabela OP_ROLETADEIRA", "NOT NULL em OP_ROLETADEIRA.COD_ROLET", "SEM CODIGO (1 linha)"},
     {"UPDATE OP_ROLETADEIRA SET COD_ROLET = 2 WHERE COD_ROLET IS NULL"},
     {"OP_ROLETADEIRA.COD_ROLET", "PK_OP_ROLETADEIRA", "FK_OP_COBERTURA_OP_ROLETADEIRA"}},
    {"roletadeira_repetida",
     28,
     {},
     {"INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')",
      "INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'OUTRO')"},
     "",
     {"Passo 29, tabela OP_ROLETADEIRA", "PK_OP_ROLETADEIRA (COD_ROLET)", "1 (2 linhas)"},
     {"UPDATE OP_ROLETADEIRA SET COD_ROLET = 2 WHERE DESC_ROLET = 'OUTRO'"},
     {"PK_OP_ROLETADEIRA", "FK_OP_COBERTURA_OP_ROLETADEIRA"}},
    {"cliente_sem_tabela",
     9,
     {},
     {"INSERT INTO CLIENTES (CODIGO_CLI, NOME_CLI, USUARIO, CODTAB_CLI) VALUES (8, 'CLIENTE', 'U', 99)"},
     "",
     {"Passo 10, tabela CLIENTES", "FK_CLIENTES_SICADTP (CODTAB_CLI)", "99 (1 linha)"},
     {"UPDATE CLIENTES SET CODTAB_CLI = NULL WHERE CODTAB_CLI = 99"},
     {"FK_CLIENTES_SICADTP"}},
    {"cobertura_sem_raspa",
     18,
     {"OP_COBERTURA", "OP_RASPA"},
     {"INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')",
      kCobertura + "(4, 3, 1, 1, 1, '2024-01-02', '10:00', 'C')"},
     "",
     {"Passo 19, tabela OP_COBERTURA", "NOT NULL em OP_COBERTURA.COD_RASPA", "4/3/1 (1 linha)"},
     {kRaspa + "(9, 3, 1, 1, 2500, 1, 1, 1, '2024-01-02', '10:00', 'U')",
      "UPDATE OP_COBERTURA SET COD_RASPA = 9 WHERE COD_COB = 4"},
     {"OP_COBERTURA.COD_RASPA"}},
};

bool contemTodas(const std::string& t, const std::vector<std::string>& partes, std::string& falta) {
    for (const auto& p : partes)
        if (!contem(t, p)) {
            falta = p;
            return false;
        }
    return true;
}

const steps::Restricao* exigida(const std::string& chave) {
    for (const auto* s : steps::comRestricao())
        if (engine::chaveDe(*s->restricao) == chave) return &*s->restricao;
    return nullptr;
}

TEST(ChavesRecusadas, OldKeyKeptRowsNamedAndRepairedOnceCorrected) {
    // The catalogue of an undisturbed run from the baseline.
    std::vector<std::string> referencia;
    {
        testdb::Harness ref("chaves_referencia");
        ref.applyThrough(45);
        ASSERT_FALSE(ref.conv.excecoes) << passos_check::alertas(ref);
        referencia = esquema::linhas(ref.db());
    }

    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(std::string("chaves_") + c.nome);
        h.applyThrough(c.versao);
        ASSERT_FALSE(h.conv.excecoes) << passos_check::alertas(h);
        std::vector<std::string> semAsFks;  // lines the test takes away on purpose
        {
            auto& db = h.db();
            passos_check::defineVersao(db, c.versao);
            const auto antes = esquema::linhas(db);
            if (!c.semFks.empty()) passos_check::semChavesEstrangeiras(db, c.semFks);
            const auto depois = esquema::linhas(db);
            std::set_difference(antes.begin(), antes.end(), depois.begin(), depois.end(), std::back_inserter(semAsFks));
            for (const auto& l : c.linhas) db.execute(l);
        }
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();

        // First run: the rows are listed before anything starts, the run goes on.
        h.conv.btnExecClick();
        std::string falta;
        ASSERT_EQ(h.ui.perguntas.size(), 1u);
        EXPECT_EQ(h.ui.perguntas[0].qual, engine::Pergunta::LinhasRecusadas);
        EXPECT_TRUE(contemTodas(h.ui.perguntas[0].texto, c.noAlerta, falta)) << falta << "\n"
                                                                             << h.ui.perguntas[0].texto;
        // One alert names the step, the table and the values.
        std::string nomeadas;
        int quantas = 0;
        for (size_t i = 1; i < h.ui.alertas.size(); i += 3)
            if (contem(h.ui.alertas[i], c.noAlerta[0])) {
                ++quantas;
                nomeadas = h.ui.alertas[i];
            }
        EXPECT_EQ(quantas, 1) << passos_check::alertas(h);
        EXPECT_TRUE(contemTodas(nomeadas, c.noAlerta, falta)) << falta << "\n" << nomeadas;
        fb::Attachment db = h.attach();
        EXPECT_EQ(passos_check::valor(db, "SELECT VER_CV FROM OP_PARAM"), "45");
        if (*c.chaveMantida) {
            const std::string nome = std::string(c.chaveMantida).substr(std::string(c.chaveMantida).rfind(' ') + 1);
            EXPECT_EQ(restricao(db, nome), c.chaveMantida);
        }
        for (const auto& r : c.reparadas) {
            ASSERT_NE(exigida(r), nullptr) << r;
            EXPECT_FALSE(engine::restricaoPresente(db, *exigida(r))) << r;
        }

        // A run before the correction: still refused, an alert again, nothing made.
        h.ui = testdb::RecordingUi{};
        h.conv.btnExecClick();
        EXPECT_TRUE(h.ui.perguntas.empty());
        EXPECT_TRUE(contemTodas(h.ui.alertas.size() > 1 ? h.ui.alertas[1] : "", c.noAlerta, falta)) << falta;
        for (const auto& r : c.reparadas) EXPECT_FALSE(engine::restricaoPresente(db, *exigida(r))) << r;

        // Rows corrected: the next run makes what is missing, one line per repair.
        for (const auto& l : c.correcao) db.execute(l);
        h.ui = testdb::RecordingUi{};
        h.conv.btnExecClick();
        EXPECT_TRUE(h.ui.alertas.empty()) << passos_check::alertas(h);
        EXPECT_TRUE(h.ui.perguntas.empty());
        ASSERT_EQ(h.ui.mensagens.size(), 2u);
        size_t linhasReparo = 1;
        for (char ch : h.ui.mensagens[0].texto) linhasReparo += ch == '\r';
        EXPECT_EQ(linhasReparo, c.reparadas.size()) << h.ui.mensagens[0].texto;
        for (const auto& r : c.reparadas) {
            EXPECT_TRUE(engine::restricaoPresente(db, *exigida(r))) << r;
            EXPECT_TRUE(contem(h.ui.mensagens[0].texto, exigida(r)->nome)) << h.ui.mensagens[0].texto;
        }
        EXPECT_EQ(h.ui.mensagens[1].texto, "SISTEMA JÁ FOI CONVERTIDO!");
        EXPECT_FALSE(h.ui.echoes.empty());

        std::vector<std::string> esperado;
        std::set_difference(referencia.begin(), referencia.end(), semAsFks.begin(), semAsFks.end(),
                            std::back_inserter(esperado));
        const auto fim = esquema::linhas(db);
        EXPECT_EQ(fim, esperado) << esquema::diferenca(esperado, fim);
    }
}

// A converted database with every key in place: nothing asked, nothing made,
// nothing said but that it is converted.
TEST(ChavesRecusadas, HealthyConvertedDatabaseSeesNoRepair) {
    testdb::Harness h("chaves_saudavel");
    h.applyThrough(45);
    passos_check::defineVersao(h.db(), 45);
    for (const auto* s : steps::comRestricao())
        EXPECT_TRUE(engine::restricaoPresente(h.db(), *s->restricao)) << engine::chaveDe(*s->restricao);
    const auto antes = esquema::linhas(h.db());
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    h.ui = testdb::RecordingUi{};
    h.conv.btnExecClick();
    EXPECT_TRUE(h.ui.echoes.empty());
    EXPECT_TRUE(h.ui.perguntas.empty());
    EXPECT_TRUE(h.ui.alertas.empty());
    ASSERT_EQ(h.ui.mensagens.size(), 1u);
    EXPECT_EQ(h.ui.mensagens[0].texto, "SISTEMA JÁ FOI CONVERTIDO!");
    fb::Attachment db = h.attach();
    EXPECT_EQ(esquema::linhas(db), antes);
}

// Declining the list of refused rows leaves the database as it was.
TEST(ChavesRecusadas, DecliningTheListChangesNothing) {
    const Caso& c = kCasos[0];
    testdb::Harness h("chaves_recusa_lista");
    h.applyThrough(c.versao);
    passos_check::defineVersao(h.db(), c.versao);
    if (!c.semFks.empty()) passos_check::semChavesEstrangeiras(h.db(), c.semFks);
    for (const auto& l : c.linhas) h.db().execute(l);
    const auto antes = esquema::linhas(h.db());
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    h.ui = testdb::RecordingUi{};
    h.ui.resposta = false;
    h.conv.btnExecClick();
    ASSERT_EQ(h.ui.perguntas.size(), 1u);
    EXPECT_TRUE(h.ui.echoes.empty());
    EXPECT_TRUE(h.ui.alertas.empty());
    ASSERT_EQ(h.ui.mensagens.size(), 1u);
    EXPECT_EQ(h.ui.mensagens[0].texto, "Conversão cancelada. Nada foi alterado.");
    fb::Attachment db = h.attach();
    EXPECT_EQ(passos_check::valor(db, "SELECT VER_CV FROM OP_PARAM"), std::to_string(c.versao));
    EXPECT_EQ(esquema::linhas(db), antes);
}

}  // namespace
