// The console front end, run as a separate process like a scripted install.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::roda;
using testdb::Saida;

std::string versao(const testdb::Harness& h) {
    return h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV").value_or("<null>");
}

TEST(Console, UsageAndBadOptions) {
    const auto help = roda("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--fluxo"), std::string::npos);
    EXPECT_EQ(roda("--console --bogus").status, 2);
    EXPECT_EQ(roda("--console --fluxo 7").status, 2);
}

TEST(Console, AlreadyConvertedDatabaseExitsZeroAndChangesNothing) {
    testdb::Harness h("c45", false);
    h.writeIni(testdb::pequeno("c45db", 45));
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("SISTEMA JÁ FOI CONVERTIDO!"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Concluído!"), std::string::npos) << s.out;
    EXPECT_EQ(versao(h), "45");
}

TEST(Console, MissingSecurityDatabaseExitsOneWithTheLibraryMessage) {
    testdb::Harness h("cnosec", false);
    h.writeIni(testdb::pequeno("cnosecdb", 3));
    fs::remove(h.dir + "QXPLENUC.FDB");
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(s.err.find("QXPLENUC.FDB"), std::string::npos) << s.err;
    EXPECT_EQ(s.out.find("Convertendo BD!"), std::string::npos);
    EXPECT_EQ(versao(h), "3");
}

TEST(Console, RunWithAlertsExitsThreeAndPrintsThem) {
    testdb::Harness h("calerts", false);
    h.writeIni(testdb::pequeno("calertsdb", 44));  // step 45 has nothing to work on here
    const auto s = roda("--console --dir " + h.dir + " --fluxo 0");
    EXPECT_EQ(s.status, 3) << s.out << s.err;
    EXPECT_NE(s.out.find("Ver. Atualizada: 45"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find(std::string(129, '-')), std::string::npos);
    EXPECT_EQ(versao(h), "45");
}

TEST(Console, KilledCreationLeavesNoFileAndTheNextRunCreatesTheDatabase) {
    testdb::Harness h("ckill", false);  // ToRv.ini names a file that does not exist
    const std::string tmp = h.dbPath + ".criando";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(CVTORV_EXE, CVTORV_EXE, "--console", "--dir", h.dir.c_str(), "--fluxo", "0", (char*)nullptr);
        ::_exit(127);
    }
    // wait until the build is under way, then kill the process outright
    for (int i = 0; i < 300 && !fs::exists(tmp); ++i) ::usleep(20000);
    ASSERT_TRUE(fs::exists(tmp));
    ::usleep(300000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_FALSE(fs::exists(h.dbPath));

    const auto s = roda("--console --dir " + h.dir + " --fluxo 0");
    EXPECT_NE(s.status, 1) << s.err;
    EXPECT_NE(s.out.find("Criando Base de Dados!"), std::string::npos);
    EXPECT_TRUE(fs::exists(h.dbPath));
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_EQ(versao(h), "45");
}

}  // namespace

namespace {

// Rows a pending step's key refuses: printed before the steps, the run goes on
// without asking, keeps the old key and ends with the alert (exit 3).
TEST(Console, RefusedRowsArePrintedAndTheRunGoesOn) {
    testdb::Harness h("c_recusadas");
    h.applyThrough(28);
    h.db().execute("UPDATE OP_PARAM SET VER_CV = 28");
    h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')");
    h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'OUTRO')");
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 3) << s.out << s.err;
    const size_t lista =
        s.out.find("PK_OP_ROLETADEIRA (COD_ROLET): COD_ROLET repetido ou nulo em 1 valor (COD_ROLET): 1 (2 linhas)");
    const size_t passos = s.out.find("Convertendo BD!");
    ASSERT_NE(lista, std::string::npos) << s.out;
    ASSERT_NE(passos, std::string::npos) << s.out;
    EXPECT_LT(lista, passos);
    EXPECT_EQ(versao(h), "45");
}

}  // namespace
