// Checks before a run changes anything: refusals leave the file as it was,
// the version inferred from the catalogue, the backup and the rehearsal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "db/servicos.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/modos/ensaio.h"
#include "engine/verificacoes/copia.h"
#include "engine/verificacoes/preflight.h"
#include "steps/evidencias.h"
#include "tests/support/harness.h"
#include "tests/support/paginas.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// Records the questions asked before a run and answers them all alike.
struct Respondedor : testdb::RecordingUi {
    bool resposta = false;
    std::vector<std::pair<engine::Pergunta, std::string>> perguntas;
    bool confirma(engine::Pergunta p, const std::string& t) override {
        perguntas.emplace_back(p, t);
        return resposta;
    }
};

// Grants read and write to owner, group and others, so that the database server can open and
// change the copy even when it runs as another user than the test.
void paraServidor(const std::string& f) {
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                           fs::perms::others_read | fs::perms::others_write);
}

// Overwrites any file of the same name left in the scratch folder, so each case starts from the
// unchanged template and never from an earlier case's leftovers.
std::string copiaDe(const std::string& modelo, const std::string& nome) {
    const std::string to = testdb::scratchDir() + "/" + nome + ".fdb";
    fs::copy_file(modelo, to, fs::copy_options::overwrite_existing);
    paraServidor(to);
    return to;
}

// A database brought by the program to `versao`, the version stored; built once.
const std::string& modelo(int versao) {
    // Lives for the whole test process, so each version's template is built at most once and
    // shared by every test. Callers only ever copy it through copiaDe and never attach to it
    // directly.
    static std::map<int, std::string> prontos;
    auto& f = prontos[versao];
    // operator[] has just inserted an empty path for a version not seen before; an empty path is
    // the sign that the template still has to be built.
    if (f.empty()) {
        testdb::Harness h("modelo" + std::to_string(versao));
        h.applyThrough(versao);
        // Stores the version explicitly, so that the template's stored record equals versao
        // whatever the applied steps left in VER_CV.
        h.db().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(versao));
        // Both connections are closed before the path is kept, so later copies are made from a
        // file with no attachment open.
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        f = h.dbPath;
    }
    return f;
}

// Reads the first column of the first row; at() throws when the query gives no row, and a NULL
// comes back as "<null>".
std::string um(fb::Attachment& db, const std::string& sql) { return db.query(sql).rows.at(0).at(0).value_or("<null>"); }

// Row count of every table, and every column of every table, as the catalogue has them.
std::map<std::string, std::string> conteudo(fb::Attachment& db) {
    // Keys carry a prefix ("linhas", "coluna", "gatilho"), so one ordered map holds row counts,
    // column domains and trigger names, and two databases compare equal only if all three agree.
    std::map<std::string, std::string> m;
    // RDB$VIEW_BLR IS NULL leaves views out, so only real tables are counted; each name is quoted
    // in the COUNT so it is used exactly as the catalogue stores it.
    for (const auto& r : db.query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                  "AND RDB$VIEW_BLR IS NULL")
                             .rows)
        m["linhas " + *r[0]] = um(db, "SELECT COUNT(*) FROM \"" + *r[0] + "\"");
    for (const auto& r : db.query("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME), "
                                  "TRIM(RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG = 0")
                             .rows)
        m["coluna " + *r[0]] = *r[1];
    // Triggers map to an empty value: only their presence takes part in the comparison.
    for (const auto& r : db.query("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0").rows)
        m["gatilho " + *r[0]] = "";
    return m;
}

// The highest step with evidence at or below n: what the catalogue can tell.
int esperada(int n) {
    // Starts at 0, so a database with no evidence at or below n reads as version 0. If evidence
    // existed only for steps 2 and 5, then n = 4 would give 2 and n = 5 would give 5.
    int v = 0;
    for (const auto& e : steps::evidencias())
        if (e.passo <= n) v = std::max(v, e.passo);
    return v;
}

TEST(Inferencia, GivesTheVersionOfADatabaseWalkedStepByStep) {
    testdb::Harness h("caminho");
    h.conv.leINI();
    h.conv.abreConexoes();
    // n = 0 checks the fresh database before any step. Each later turn applies only step n, so
    // inference is checked after every single step.
    for (int n = 0; n <= 44; ++n) {
        if (n > 0) h.conv.aplicaPassos(n, n);
        SCOPED_TRACE("versão " + std::to_string(n));
        const auto inf = engine::infereVersao(h.db());
        EXPECT_EQ(inf.versao, esperada(n));
        // At every version along the walk, the identity check finds nothing missing.
        EXPECT_TRUE(engine::faltaIdentidade(h.db()).empty());
    }
}

struct Caso {
    std::string nome;
    // Built only inside the loop, so each case creates its database just before it is used.
    std::function<std::string()> banco;            // the production database
    std::function<void(fb::Attachment&)> prepara;  // what makes it refusable
    std::string achado;                            // what the refusal names
    // True means the refusal comes as a question that is declined, ending the run cancelled. False
    // means engine::Recusa is thrown without asking.
    bool pergunta;                                 // refused after asking the user
    // Keeps a second attachment open through the run, so the refusal can come from another client
    // being connected.
    bool conexao = false;                          // another client stays attached
};

TEST(PreVoo, RefusalsNameWhatTheyFoundAndLeaveTheFileAsItWas) {
    // outroapp has an OP_PARAM but lacks the named columns. nulo and semlinha empty the record of
    // a version-45 template. atrasada stores 5 in a version-20 template, and conexao leaves a
    // client attached.
    const std::vector<Caso> casos = {
        {"outroapp",
         [] {
             const auto p = testdb::emptyDatabase("outroappdb");
             auto db = fb::Attachment::open(testdb::serverParams(p));
             db.execute("CREATE TABLE OP_PARAM (COD_PARAM INTEGER, VER_CV INTEGER)");
             db.execute("INSERT INTO OP_PARAM VALUES (1, 3)");
             return p;
         },
         nullptr, "não é do TORV: faltam OP_CADPNEU.COD_PNEU, OP_CADPNEU.COD_ENTRADA, NUCLEOS.COD_NUCLEO", false},
        {"nulo", [] { return copiaDe(modelo(45), "nulodb"); },
         [](fb::Attachment& db) { db.execute("UPDATE OP_PARAM SET VER_CV = NULL"); },
         "VER_CV vazio, mas o banco já tem OP_MAPA_CARREGAMENTO (passo 43)", true},
        {"semlinha", [] { return copiaDe(modelo(45), "semlinhadb"); },
         [](fb::Attachment& db) { db.execute("DELETE FROM OP_PARAM"); },
         "OP_PARAM não tem linha, mas o banco já tem OP_MAPA_CARREGAMENTO (passo 43)", true},
        {"atrasada", [] { return copiaDe(modelo(20), "atrasadadb"); },
         [](fb::Attachment& db) { db.execute("UPDATE OP_PARAM SET VER_CV = 5"); },
         "VER_CV é 5, mas o banco já tem OP_CADPNEU.REP_TOT_ATU (passo 20)", true},
        {"conexao", [] { return copiaDe(modelo(20), "conexaodb"); }, nullptr, "usuário SYSDBA", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h("pv" + c.nome, false);
        h.writeIni(c.banco());
        if (c.prepara) {
            auto db = h.attach();
            c.prepara(db);
        }
        testdb::assenta(h.dbPath);
        // Default-constructed and attached only in the conexao case. It is closed after the check
        // on conPrincipal and before the page comparison.
        fb::Attachment outro;
        if (c.conexao) outro = h.attach();
        const auto antes = testdb::fotografa(h.dbPath);
        Respondedor ui;
        // A run of its own, so questions reach Respondedor, whose default answer declines. The
        // harness's data module is shared with it.
        engine::Conversao conv(ui, h.dm);
        // A check refuses with an error; a question declined ends the run as
        // cancelled, saying what was found, and never "Concluído!".
        try {
            conv.btnExecClick();
            ASSERT_TRUE(c.pergunta) << "the run was not refused";
            ASSERT_TRUE(conv.cancelamento().has_value());
            EXPECT_NE(conv.cancelamento()->find(c.achado), std::string::npos) << *conv.cancelamento();
            EXPECT_EQ(ui.statuses, std::vector<std::string>{"Conversão cancelada."});
        } catch (const engine::Recusa& e) {
            EXPECT_FALSE(c.pergunta) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.achado), std::string::npos) << e.what();
            EXPECT_TRUE(ui.statuses.empty());
        }
        // Exactly one question when the refusal asks, and none when it throws.
        EXPECT_EQ(ui.perguntas.size(), c.pergunta ? 1u : 0u);
        EXPECT_FALSE(h.dm.conPrincipal.isOpen());
        outro.close();
        // An empty list means the refused run changed no page of the file.
        EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(h.dbPath)), std::vector<long>{});
        // rfind(prefix, 0) == 0 is a starts-with test. A backup is named after the database path
        // followed by ".v", so no file may start that way.
        for (const auto& f : fs::directory_iterator(fs::path(h.dbPath).parent_path()))
            EXPECT_NE(f.path().string().rfind(h.dbPath + ".v", 0), 0u) << "a refused run left a backup: " << f.path();
    }
}

TEST(PreVoo, MissingSecurityDatabaseStopsBeforeTheDatabaseIsCreated) {
    testdb::Harness h("pvnada", false);  // ToRv.ini names a file that does not exist
    // Removing the security database makes the run fail before the missing production file is
    // created.
    fs::remove(h.dir + "QXPLENUC.FDB");
    try {
        h.conv.btnExecClick();
        ADD_FAILURE();
    } catch (const engine::ErroExecucao& e) {
        EXPECT_EQ(e.fazendo().rfind("Não foi possível abrir o banco de segurança", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("QXPLENUC.FDB"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(h.dbPath));
    EXPECT_TRUE(h.ui.statuses.empty());
}

TEST(PreVoo, NewerDatabaseIsLeftAloneAndSaysSo) {
    testdb::Harness h("pvnova", false);
    h.writeIni(copiaDe(modelo(45), "pvnovadb"));
    // 99 is above 45: the run reports that it is already converted, then says the database is
    // newer than the program, naming 99.
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 99");
    testdb::assenta(h.dbPath);
    const auto antes = testdb::fotografa(h.dbPath);
    h.conv.btnExecClick();
    ASSERT_EQ(h.ui.mensagens.size(), 2u);
    EXPECT_EQ(h.ui.mensagens[0].texto, "SISTEMA JÁ FOI CONVERTIDO!");
    EXPECT_EQ(h.ui.mensagens[1].texto, engine::maisNovaQueOPrograma(99));
    EXPECT_NE(h.ui.mensagens[1].texto.find("99"), std::string::npos);
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(h.dbPath)), std::vector<long>{});
}

// Stored 42: steps 43, 44 and 45 run, which is 3 steps. Stored 10: after the question is agreed,
// the run goes on from 43, so only 44 and 45 run, which is 2 steps.
TEST(PreVoo, AgreedVersionAndCutOffStepRunOnlyTheStepsAbove) {
    struct Caso {
        int gravada;
        bool pergunta;
        int passos;
    };
    // 43 holds OP_MAPA_CARREGAMENTO: 42 stored is a step cut off (no question),
    // 10 stored is behind and the user agrees to go on from 43.
    for (const Caso c : {Caso{42, false, 3}, Caso{10, true, 2}}) {
        SCOPED_TRACE(c.gravada);
        testdb::Harness h("pvsegue" + std::to_string(c.gravada), false);
        h.writeIni(copiaDe(modelo(45), "pvseguedb" + std::to_string(c.gravada)));
        h.attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(c.gravada));
        Respondedor ui;
        ui.resposta = true;
        engine::Conversao conv(ui, h.dm);
        conv.btnExecClick();
        EXPECT_EQ(ui.perguntas.size(), c.pergunta ? 1u : 0u);
        // "Convertendo BD!" is counted once for each step that runs.
        EXPECT_EQ(std::count(ui.statuses.begin(), ui.statuses.end(), "Convertendo BD!"), c.passos);
        auto db = h.attach();
        EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "45");
        // the backup carries the version that was stored
        bool achou = false;
        // For stored 42, the backup name starts with the database path followed by ".v42.".
        for (const auto& f : fs::directory_iterator(fs::path(h.dbPath).parent_path()))
            achou |= f.path().string().rfind(h.dbPath + ".v" + std::to_string(c.gravada) + ".", 0) == 0;
        EXPECT_TRUE(achou);
    }
}

TEST(Copia, BackupRestoresToTheSameRowsAndCatalogue) {
    const std::string prod = copiaDe(modelo(20), "copiaprod");
    const std::string fbk = testdb::scratchDir() + "/copia.fbk", volta = testdb::scratchDir() + "/copiavolta.fdb";
    std::vector<std::string> linhas;
    // The callback collects the lines reported while backing up; the test needs at least one.
    fb::backup(testdb::serverParams(prod), fbk, [&](const std::string& l) { linhas.push_back(l); });
    EXPECT_FALSE(linhas.empty());
    fb::restore(testdb::serverParams(volta), fbk);
    auto a = fb::Attachment::open(testdb::serverParams(prod));
    auto b = fb::Attachment::open(testdb::serverParams(volta));
    // The restored copy has the same counts, column domains and triggers as the source.
    EXPECT_EQ(conteudo(a), conteudo(b));
    EXPECT_EQ(um(b, "SELECT VER_CV FROM OP_PARAM"), "20");
    // a restore never replaces an existing database
    EXPECT_THROW(fb::restore(testdb::serverParams(prod), fbk), fb::Error);
}

TEST(Copia, FailingBackupStopsTheRunBeforeAnyChange) {
    // A folder nobody may add files to, root included (immutable): the run
    // goes in place, the server's user may write the database file but not
    // create the backup beside it.
    const std::string pasta = testdb::scratchDir() + "/fechada";
    fs::create_directories(pasta);
    const std::string prod = pasta + "/prod.fdb";
    fs::copy_file(modelo(44), prod, fs::copy_options::overwrite_existing);
    paraServidor(prod);
    testdb::assenta(prod);
    // The owner keeps all rights, while group and others may only read and enter the folder, so
    // the server's user cannot create the backup file there.
    fs::permissions(pasta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // GTEST_SKIP returns from the test at once when the folder cannot be made immutable.
    if (std::system(("chattr +i '" + pasta + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system or user cannot make a folder immutable (chattr +i)";
    struct Solta {
        std::string p;
        // Lifts the immutable flag in its destructor, so the folder can be cleaned even when an
        // assertion below ends the test early.
        ~Solta() { (void)!std::system(("chattr -i '" + p + "'").c_str()); }
    } solta{pasta};
    testdb::Harness h("copiafalha", false);
    h.writeIni(prod);
    const auto antes = testdb::fotografa(prod);
    try {
        h.conv.btnExecClick();
        ADD_FAILURE();
    } catch (const engine::ErroExecucao& e) {
        const std::string m = e.what();
        // The stored version is 44, so the message names a backup file starting with prod followed
        // by ".v44.".
        EXPECT_EQ(e.fazendo().rfind("Não foi possível gravar a cópia de segurança " + prod + ".v44.", 0), 0u) << m;
        EXPECT_NE(m.find("cannot open backup file"), std::string::npos) << m;  // the server's own words
    }
    EXPECT_EQ(std::count(h.ui.statuses.begin(), h.ui.statuses.end(), "Convertendo BD!"), 0);
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(prod)), std::vector<long>{});

    // COPIA=0 turns the backup off: the same run goes through.
    std::ofstream(h.dir + "ToRv.ini", std::ios::app) << "COPIA=0\n";
    EXPECT_FALSE(engine::copiaLigada(h.dir));
    testdb::RecordingUi ui;
    engine::Conversao conv(ui, h.dm);
    conv.btnExecClick();
    auto db = h.attach();
    EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "45");
    EXPECT_EQ(std::count(ui.statuses.begin(), ui.statuses.end(), "Copiando BD!"), 0);
}

TEST(Ensaio, LeavesProductionAsItWasAndGivesTheAlertsOfTheRealRun) {
    testdb::Harness h("ensaio", false);
    h.writeIni(copiaDe(modelo(20), "ensaiodb"));
    // A column that step 27 adds, already there with another type: its
    // addition is tried again and fails, an alert in both runs.
    h.attach().execute("ALTER TABLE OP_AUTOCLAVE ADD QTD_PNEU INTEGER");
    testdb::assenta(h.dbPath);
    const auto antes = testdb::fotografa(h.dbPath);
    testdb::RecordingUi ui;
    const auto r = engine::ensaio(h.dir, ui);
    EXPECT_GT(r.segundos, 0);
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(h.dbPath)), std::vector<long>{});
    EXPECT_FALSE(fs::exists(h.dir + "DESLIGA_TORV.QX"));
    auto db = h.attach();
    EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "20");
    // Closed so that this test holds no attachment while the real run below changes the file.
    db.close();

    h.conv.btnExecClick();
    ASSERT_TRUE(r.alertas.has_value());
    // The rehearsal's alerts must equal those of the real run on the same file, and its messages
    // must match in number and in text.
    EXPECT_EQ(r.alertas, h.conv.excecoes);
    EXPECT_EQ(ui.mensagens.size(), h.ui.mensagens.size());
    for (size_t i = 0; i < std::min(ui.mensagens.size(), h.ui.mensagens.size()); ++i)
        EXPECT_EQ(ui.mensagens[i].texto, h.ui.mensagens[i].texto);
}

}  // namespace
