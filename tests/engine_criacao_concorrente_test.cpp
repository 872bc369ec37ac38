// Two runs that both found the database missing: the one that comes second
// builds nothing and says so in Portuguese; the first one's work is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "baseline/criacao.h"
#include "engine/execucao/execucao_unica.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using passos_check::contem;

class Muda : public baseline::Andamento {
public:
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string&) override { ++linhas; }
    int echoLineCount() const override { return linhas; }
    void processEvents() override {}
    int linhas = 0;
};

// Another run of this machine is building the database: it holds the folder.
TEST(CriacaoConcorrente, SecondRunWhileTheFirstBuildsRefusesAndBuildsNothing) {
    testdb::Harness h("criacao_concorrente", false);
    const std::string pasta = fs::path(h.dbPath).parent_path().string();
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // what the first run has built so far
    { std::ofstream(baseline::nomeTemporario(h.dbPath)) << "em construção"; }

    try {
        h.conv.btnExecClick();
        ADD_FAILURE() << "the second run went on";
    } catch (const engine::OutraExecucao& e) {
        EXPECT_TRUE(contem(e.what(), "Outra execução desta máquina está criando o banco de dados " + h.dbPath))
            << e.what();
    }
    ::close(fd);
    EXPECT_FALSE(fs::exists(h.dbPath));
    // the first run's file in progress is not touched
    EXPECT_TRUE(fs::exists(baseline::nomeTemporario(h.dbPath)));
    EXPECT_EQ(fs::file_size(baseline::nomeTemporario(h.dbPath)), std::string("em construção").size());
    EXPECT_TRUE(std::find(h.ui.statuses.begin(), h.ui.statuses.end(), "Concluído!") == h.ui.statuses.end());
}

// The first run finished while the second was getting ready: the second does
// not build a copy of its own beside it.
TEST(CriacaoConcorrente, DatabaseMadeMeanwhileIsNotBuiltAgain) {
    testdb::Harness h("criacao_feita_meanwhile", false);
    { std::ofstream(h.dbPath) << "banco da outra execução"; }
    Muda ui;
    try {
        baseline::criaBanco(testdb::serverParams(h.dbPath), ui);
        ADD_FAILURE() << "built a second database";
    } catch (const baseline::CriacaoConcorrente& e) {
        EXPECT_TRUE(contem(e.what(), "foi criado por outra execução")) << e.what();
    }
    EXPECT_EQ(fs::file_size(h.dbPath), std::string("banco da outra execução").size());
    EXPECT_FALSE(fs::exists(baseline::nomeTemporario(h.dbPath)));
}

}  // namespace
