// The run driver: configuration, gates on the stored version, the version
// record, the end of a run, and the shutdown marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/execucao/erro_execucao.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// Counts entries equal to s as a whole, not entries that merely contain it.
int conta(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// A small production database: just OP_PARAM, as old databases had it.
std::string pequeno(const std::string& name, const std::string& opParam, const std::string& linha) {
    // Creates an empty database holding only OP_PARAM with the given columns. An empty linha
    // leaves the table without rows.
    const std::string path = testdb::emptyDatabase(name);
    auto db = fb::Attachment::open(testdb::serverParams(path));
    db.execute("CREATE TABLE OP_PARAM (" + opParam + ")");
    if (!linha.empty()) db.execute("INSERT INTO OP_PARAM VALUES (" + linha + ")");
    return path;
}

TEST(VersionRecord, ReadsZeroForAnAbsentOrNullColumnAndTheValueOtherwise) {
    struct Caso {
        std::string colunas, linha;
        int versao;
    };
    const std::vector<Caso> casos = {
        {"COD_PARAM INTEGER", "1", 0},
        {"COD_PARAM INTEGER, VER_CV INTEGER", "1, NULL", 0},
        {"COD_PARAM INTEGER, VER_CV INTEGER", "1, 12", 12},
        {"COD_PARAM INTEGER, VER_CV INTEGER", "1, 46", 46},
        {"COD_PARAM INTEGER, VER_CV INTEGER", "", 0},  // no row at all
    };
    // Each case gets its own harness and a database name carrying its index, so cases never share
    // a file.
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].colunas + " / " + casos[i].linha);
        testdb::Harness h("ver" + std::to_string(i), false);
        h.writeIni(pequeno("verdb" + std::to_string(i), casos[i].colunas, casos[i].linha));
        h.conv.leINI();
        h.conv.abreConexoes();
        EXPECT_EQ(h.conv.getVerTORV(), casos[i].versao);
    }
}

TEST(VersionRecord, WriteChangesOnlyVerCvOfTheFirstRowAndFillsTheBar) {
    testdb::Harness h("write", false);
    h.writeIni(pequeno("writedb", "COD_PARAM INTEGER, VER_CV INTEGER, BAIXA_ESTOQ CHAR(1)", "1, 3, 'S'"));
    h.conv.leINI();
    h.conv.abreConexoes();
    // A second row that also stores 3; only the first row must change.
    h.db().execute("INSERT INTO OP_PARAM VALUES (2, 3, 'N')");
    h.ui.progressMax(42);
    h.conv.gravaVerCVtorv();
    // VER_CV becomes 45 although the stored value was 3 and nothing here set the current version.
    EXPECT_EQ(h.conv.getVerTORV(), 45);
    auto r = h.db().query("SELECT COD_PARAM, VER_CV, BAIXA_ESTOQ FROM OP_PARAM ORDER BY COD_PARAM");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], (fb::Row{"1", "45", "S"}));
    EXPECT_EQ(r.rows[1], (fb::Row{"2", "3", "N"}));
    EXPECT_FALSE(h.conv.excecoes.has_value());
}

TEST(VersionRecord, RefusedWriteBecomesAnAlertWithTheServerMessage) {
    testdb::Harness h("refused", false);
    h.writeIni(pequeno("refuseddb", "COD_PARAM INTEGER, VER_CV INTEGER", "1, 3"));
    auto db = h.attach();
    db.execute("CREATE EXCEPTION SOMENTE_LEITURA 'OP_PARAM bloqueada'");
    // Raises an exception on every update of OP_PARAM, so the write of the version is refused by
    // the server.
    db.execute(
        "CREATE TRIGGER OP_PARAM_BU FOR OP_PARAM ACTIVE BEFORE UPDATE POSITION 0 AS "
        "begin exception SOMENTE_LEITURA; end");
    db.close();
    h.conv.leINI();
    h.conv.abreConexoes();
    // The alert's first line names this value.
    h.conv.vgb_Cur_Atu = 45;
    EXPECT_NO_THROW(h.conv.gravaVerCVtorv());
    ASSERT_TRUE(h.conv.excecoes.has_value());
    // A refused write does not throw. It becomes three alert lines, the second carrying the
    // exception's text, and the stored version stays at 3.
    ASSERT_EQ(h.conv.excecoes->size(), 3u);
    EXPECT_EQ((*h.conv.excecoes)[0], "Ver. Atualizada: 45");
    EXPECT_NE((*h.conv.excecoes)[1].find("OP_PARAM bloqueada"), std::string::npos);
    EXPECT_EQ(h.conv.getVerTORV(), 3);
}

TEST(RunDriver, AlreadyConvertedDatabaseIsLeftAlone) {
    testdb::Harness h("at45", false);
    h.writeIni(pequeno("at45db", "COD_PARAM INTEGER, VER_CV INTEGER", "1, 45"));
    h.conv.btnExecClick();
    ASSERT_EQ(h.ui.mensagens.size(), 1u);
    EXPECT_EQ(h.ui.mensagens[0].titulo, "CVTORV");
    EXPECT_EQ(h.ui.mensagens[0].texto, "SISTEMA JÁ FOI CONVERTIDO!");
    // The message comes with type 1, and the run shows only "Concluído!"; the progress bar stays
    // at 0 of 0 and both connections are closed.
    EXPECT_EQ(h.ui.mensagens[0].tipo, 1);
    EXPECT_EQ(h.ui.statuses, std::vector<std::string>{"Concluído!"});
    EXPECT_TRUE(h.ui.echoes.empty());
    EXPECT_FALSE(h.ui.alertasVisiveis);
    EXPECT_EQ(h.ui.max, 0);
    EXPECT_EQ(h.ui.pos, 0);
    EXPECT_FALSE(h.dm.conPrincipal.isOpen());
    EXPECT_FALSE(h.dm.conSenhas.isOpen());
}

TEST(RunDriver, ConfigurationErrorsEndTheRunSayingWhatItWasDoing) {
    {  // no ToRv.ini: refused before anything else, nothing is written
        testdb::Harness h("noini", false);
        fs::remove(h.dir + "ToRv.ini");
        // Counts the folder's entries, so the test can check that the refused run wrote nothing
        // there, not even a log.
        const auto antes = std::distance(fs::directory_iterator(h.dir), fs::directory_iterator());
        try {
            h.conv.btnExecClick();
            ADD_FAILURE() << "a missing ToRv.ini must end the run";
        } catch (const engine::ErroExecucao& e) {
            EXPECT_NE(e.detalhe().find(h.dir + "ToRv.ini"), std::string::npos) << e.what();
            EXPECT_NE(e.detalhe().find("não encontrado"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(h.dir), fs::directory_iterator()), antes);
        EXPECT_TRUE(h.ui.statuses.empty());
    }
    {  // no security database: the run stops before any version is read
        testdb::Harness h("nosec", false);
        h.writeIni(pequeno("nosecdb", "COD_PARAM INTEGER, VER_CV INTEGER", "1, 0"));
        fs::remove(h.dir + "QXPLENUC.FDB");
        try {
            h.conv.btnExecClick();
            FAIL();
        } catch (const engine::ErroExecucao& e) {
            // The "doing" part of the error names the security file and the server exactly.
            EXPECT_EQ(e.fazendo(),
                      "Não foi possível abrir o banco de segurança " + h.dir + "QXPLENUC.FDB no servidor localhost");
            EXPECT_NE(e.detalhe().find("QXPLENUC.FDB"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(h.ui.statuses.empty());
        EXPECT_EQ(h.ui.max, 100);  // the bar was never set up
    }
}

TEST(RunDriver, IniIsReadAtEveryRun) {
    testdb::Harness h("reread", false);
    const std::string a = pequeno("rereada", "COD_PARAM INTEGER, VER_CV INTEGER", "1, 45");
    h.writeIni(a);
    h.conv.btnExecClick();
    EXPECT_EQ(h.conv.vgb_dirBD, a);
    const std::string b = pequeno("rereadb", "COD_PARAM INTEGER, VER_CV INTEGER", "1, 46");
    h.writeIni(b);
    h.conv.btnExecClick();
    EXPECT_EQ(h.conv.vgb_dirBD, b);
    // The second file stores 46, so the bar maximum, worked out as 45 minus the stored version, is
    // -1.
    EXPECT_EQ(h.ui.max, -1);  // 45 - 46
}

TEST(Settings, DefaultsAndOverridesFromTheDatabaseSection) {
    testdb::Harness h("settings", false);
    // The section name matches whatever its case, and the other section's DIRETORIO is ignored;
    // spaces around the key and value are dropped.
    std::ofstream(h.dir + "ToRv.ini") << "[OUTRA]\nDIRETORIO=/x\n[database]\ndiretorio = C:\\TORV\\A,B.FDB\n";
    h.conv.leINI();
    EXPECT_EQ(h.conv.vgb_dirBD, h.dir + "C:\\TORV\\A,B.FDB");  // relative here; backslashes and commas kept
    EXPECT_EQ(h.dm.credenciais.servidor, "localhost");
    EXPECT_EQ(h.dm.credenciais.usuario, "SYSDBA");
    EXPECT_EQ(h.dm.credenciais.senha, engine::Credenciais::defaultSenha());

    std::ofstream(h.dir + "ToRv.ini") << "[DATABASE]\nDIRETORIO=/d/t.fdb\nSERVIDOR=\nUSUARIO=OUTRO\nSENHA=segredo\n";
    h.conv.leINI();
    // An empty server makes the connection string the bare path.
    EXPECT_EQ(h.dm.credenciais.servidor, "");  // empty: embedded engine
    EXPECT_EQ(h.dm.params("/d/t.fdb").connectionString(), "/d/t.fdb");
    EXPECT_EQ(h.dm.credenciais.usuario, "OUTRO");
    EXPECT_EQ(h.dm.credenciais.senha, "segredo");

    fs::remove(h.dir + "ToRv.ini");
    EXPECT_THROW(h.conv.leINI(), engine::ErroExecucao);

    // A path longer than the reader's line is refused rather than read short.
    std::ofstream(h.dir + "ToRv.ini") << "[DATABASE]\nDIRETORIO=/" << std::string(250, 'p') << "/t.fdb\n";
    // A line longer than the reader accepts throws instead of yielding a shortened path.
    EXPECT_THROW(h.conv.leINI(), std::runtime_error);
    // and a long password line is refused without being quoted
    std::ofstream(h.dir + "ToRv.ini") << "[DATABASE]\nSENHA=" << std::string(250, 's') << "\n";
    try {
        h.conv.leINI();
        ADD_FAILURE() << "a 250-character password line must be refused";
    } catch (const std::runtime_error& e) {
        // The error names the line number but quotes none of its content.
        EXPECT_EQ(std::string(e.what()).find("sss"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("linha 2"), std::string::npos) << e.what();
    }
}

TEST(Settings, DatabasePathIsReadAsUtf8OrLatin1AndResolvedBesideTheIni) {
    testdb::Harness h("iniPaths", false);
    struct Caso {
        std::string linha, esperado;
    };
    const std::vector<Caso> casos = {
        {"DIRETORIO=Produção Fábrica/TORV.FDB", h.dir + "Produção Fábrica/TORV.FDB"},
        {"DIRETORIO=Produ\xe7\xe3o F\xe1"
         "brica/TORV.FDB",
         h.dir + "Produção Fábrica/TORV.FDB"},  // Latin-1 bytes
        {"DIRETORIO=../outra/./T.FDB", fs::path(h.dir).parent_path().parent_path().string() + "/outra/T.FDB"},
        {"DIRETORIO=/abs/Ação.FDB", "/abs/Ação.FDB"},
    };
    for (const auto& c : casos) {
        std::ofstream(h.dir + "ToRv.ini", std::ios::binary) << "[DATABASE]\n" << c.linha << "\n";
        h.conv.leINI();
        EXPECT_EQ(h.conv.vgb_dirBD, c.esperado) << c.linha;
    }
    // An empty DIRETORIO, a missing key and an empty file are each refused with an error that
    // names the key and the ini file.
    for (const std::string ini : {"[DATABASE]\nDIRETORIO=\n", "[DATABASE]\nSERVIDOR=localhost\n", ""}) {
        std::ofstream(h.dir + "ToRv.ini", std::ios::trunc) << ini;
        try {
            h.conv.leINI();
            ADD_FAILURE() << "accepted: " << ini;
        } catch (const engine::ErroExecucao& e) {
            EXPECT_NE(e.detalhe().find("DIRETORIO"), std::string::npos) << e.what();
            EXPECT_NE(e.detalhe().find(h.dir + "ToRv.ini"), std::string::npos) << e.what();
        }
    }
}

TEST(Marker, CreatedLeftWhenPresentAndRemoved) {
    testdb::Harness h("marker", false);
    const std::string m = h.dir + "DESLIGA_TORV.QX";
    h.conv.desliga(false);  // nothing there: nothing happens
    EXPECT_FALSE(fs::exists(m));
    h.conv.desliga(true);
    ASSERT_TRUE(fs::exists(m));
    // A newly created marker is an empty file.
    EXPECT_EQ(fs::file_size(m), 0u);
    std::ofstream(m) << "left by an interrupted run";
    h.conv.desliga(true);  // an existing marker is not recreated
    EXPECT_GT(fs::file_size(m), 0u);
    h.conv.desliga(false);
    EXPECT_FALSE(fs::exists(m));
}

TEST(Marker, UnwritableFolderEndsTheRun) {
    // /proc/ takes no new files, so creating the marker throws std::system_error.
    engine::DataModule1 dm("/proc/");
    testdb::RecordingUi ui;
    engine::Conversao conv(ui, dm);
    EXPECT_THROW(conv.desliga(true), std::system_error);
}

TEST(RunDriver, MissingDatabaseIsCreatedAndBroughtTo45) {
    testdb::Harness h("fullrun", false);  // ToRv.ini names a file that does not exist yet
    h.conv.btnExecClick();

    ASSERT_FALSE(h.ui.statuses.empty());
    EXPECT_EQ(h.ui.statuses.front(), "Criando Base de Dados!");
    EXPECT_EQ(h.ui.statuses.back(), "Concluído!");
    // A database that did not exist goes through all 45 steps.
    EXPECT_EQ(conta(h.ui.statuses, "Convertendo BD!"), 45);
    EXPECT_EQ(h.ui.echoes.at(0), "SQL DIALECT 3");
    EXPECT_EQ(h.ui.echoes.at(1), "NAMES ISO8859_1");
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");

    std::string todas;
    if (h.conv.excecoes)
        for (const auto& l : *h.conv.excecoes) todas += l + "\n";
    EXPECT_FALSE(h.conv.excecoes.has_value()) << todas;
    EXPECT_FALSE(h.ui.alertasVisiveis);

    // step 31's message at once, then step 27's notice after the version
    ASSERT_EQ(h.ui.mensagens.size(), 2u);
    EXPECT_EQ(h.ui.mensagens[0].titulo, "");
    EXPECT_EQ(h.ui.mensagens[0].texto, "Configure o núcleo origem do Chão de Fábrica!\rCadastro >> Núcleos.");
    EXPECT_EQ(h.ui.mensagens[1].titulo, "CVTORV");
    EXPECT_EQ(h.ui.mensagens[1].texto, "Favor cadastrar a quantidade máxima de pneus para cada autoclave!");
    // Messages held back during the run have all been delivered by its end.
    EXPECT_TRUE(h.conv.mensagens.empty());
    EXPECT_EQ(h.ui.fluxoPerguntas, 1);

    // a second run finds nothing to do
    h.ui.mensagens.clear();
    h.conv.btnExecClick();
    ASSERT_EQ(h.ui.mensagens.size(), 1u);
    EXPECT_EQ(h.ui.mensagens[0].texto, "SISTEMA JÁ FOI CONVERTIDO!");
}

// Runs on a copy of the baseline database stored at a given version.
class Gates : public ::testing::TestWithParam<int> {};

TEST_P(Gates, OnlyTheStepsAboveTheStoredVersionRun) {
    const int v = GetParam();
    testdb::Harness h("gate" + std::to_string(v));
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(v));
    h.conv.btnExecClick();

    // For v = 12 the run has 33 steps, and the bar maximum is 33.
    const int esperados = 45 - v;
    EXPECT_EQ(conta(h.ui.statuses, "Convertendo BD!"), esperados);
    EXPECT_EQ(h.conv.vgb_Cur_Atu, 45);
    EXPECT_EQ(h.ui.max, esperados);
    // the bar moves only in steps 1..9, then jumps to full with the version
    const int ticks = std::max(0, 9 - v);
    ASSERT_GE(h.ui.posicoes.size(), 2u);
    EXPECT_EQ(h.ui.posicoes[h.ui.posicoes.size() - 2], ticks);
    EXPECT_EQ(h.ui.pos, esperados);
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    EXPECT_EQ(h.ui.statuses.back(), "Concluído!");
    EXPECT_FALSE(fs::exists(h.dir + "DESLIGA_TORV.QX"));
    // The cases with a stored version of 5, 12, 14 and 15 each show one status "Desliga criado .",
    // and the case with 44 shows none. In every case the marker is gone at the end.
    EXPECT_EQ(conta(h.ui.statuses, "Desliga criado ."), v < 25 ? 1 : 0);
}

// The stored versions lie on both sides of 9, where the bar stops moving, and of 25, where the
// marker status stops appearing.
INSTANTIATE_TEST_SUITE_P(StoredVersions, Gates, ::testing::Values(5, 12, 14, 15, 44));

}  // namespace
