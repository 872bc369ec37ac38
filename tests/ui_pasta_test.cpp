// The window's folder at start-up: taken in order, remembered only when given
// (in a private XDG_CONFIG_HOME); without one "Executar" cannot run.
#include <gtest/gtest.h>

#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/ajustes/pasta_torv.h"
#include "support/testdb.h"
#include "tests/support/qt_env.h"
#include "ui/principal.h"

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] ::testing::Environment* const ambienteQt = qtteste::registraAmbienteQt("ui_pasta_test");

// A fresh folder under scratchDir()/uipasta/<nome>/, ending in '/', with any earlier content
// removed; with comIni it also holds a ToRv.ini naming TORV.FDB.
std::string pasta(const std::string& nome, bool comIni) {
    const std::string d = testdb::scratchDir() + "/uipasta/" + nome + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    if (comIni) std::ofstream(d + "ToRv.ini") << "[DATABASE]\nDIRETORIO=TORV.FDB\n";
    return d;
}

TEST(JanelaPasta, StartUpTakesTheFolderInOrderAndRemembersOnlyAGivenOne) {
    const std::string config = pasta("config2", false);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string exe = pasta("exe", true);
    const std::string dada = pasta("dada", true);

    ui::TForm1 semPasta(std::string{});
    EXPECT_FALSE(semPasta.btnExec->isEnabled()) << "nothing to run without a folder";

    ui::TForm1 doPrograma(std::string{});
    // With no folder given, the program's folder is used and not remembered.
    doPrograma.comecaEm(std::nullopt, exe);
    EXPECT_EQ(doPrograma.DataModule1.dirExe, exe);
    EXPECT_TRUE(doPrograma.btnExec->isEnabled());
    EXPECT_EQ(engine::pastaLembrada(), std::nullopt) << "the program's own folder needs no remembering";

    ui::TForm1 comDir(std::string{});
    // A given folder wins over the program's folder and is remembered.
    comDir.comecaEm(dada, exe);
    EXPECT_EQ(comDir.DataModule1.dirExe, dada);
    EXPECT_EQ(engine::pastaLembrada(), dada);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
