// Where the host application's folder is found, what is remembered of it and
// where the run log goes; the user's folders are private to each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/ajustes/pasta_torv.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using engine::PastaTorv;

// A fresh folder under the scratch area, with its trailing separator.
std::string pasta(const std::string& nome, bool comIni) {
    const std::string d = testdb::scratchDir() + "/pasta/" + nome + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    if (comIni) std::ofstream(d + "ToRv.ini") << "[DATABASE]\nDIRETORIO=TORV.FDB\n";
    return d;
}

// XDG_CONFIG_HOME, XDG_STATE_HOME and HOME of this process, set for one test.
class UsuarioPrivado : public ::testing::Test {
protected:
    void SetUp() override {
        casa_ = pasta(std::string("casa-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(), false);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME"})
            if (const char* a = std::getenv(v)) antes_.emplace_back(v, a);
        ::setenv("HOME", casa_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (casa_ + "config").c_str(), 1);
        ::unsetenv("XDG_STATE_HOME");
    }
    void TearDown() override {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME"}) ::unsetenv(v);
        for (const auto& [v, a] : antes_) ::setenv(v.c_str(), a.c_str(), 1);
    }
    std::string casa_;

private:
    std::vector<std::pair<std::string, std::string>> antes_;
};

TEST_F(UsuarioPrivado, FolderFromTheOptionThenTheExecutablesThenTheRememberedOne) {
    enum Lembrada { Nenhuma, ComIni, SemIni };
    struct Caso {
        const char* nome;
        bool opcao;     // --dir given (a folder without ToRv.ini: taken as given)
        bool iniNoExe;  // ToRv.ini beside the executable
        Lembrada lembrada;
        PastaTorv::Origem esperada;
    };
    const Caso casos[] = {
        {"opcaoPrimeiro", true, true, ComIni, PastaTorv::Origem::Opcao},
        {"executavelAntesDaLembrada", false, true, ComIni, PastaTorv::Origem::Executavel},
        {"lembrada", false, false, ComIni, PastaTorv::Origem::Lembrada},
        {"lembradaSemIni", false, false, SemIni, PastaTorv::Origem::Nenhuma},
        {"nada", false, false, Nenhuma, PastaTorv::Origem::Nenhuma},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string exe = pasta(std::string(c.nome) + "-exe", c.iniNoExe);
        const std::string dada = pasta(std::string(c.nome) + "-dada", false);
        const std::string lembrada = pasta(std::string(c.nome) + "-lembrada", c.lembrada == ComIni);
        fs::remove_all(casa_ + "config");
        if (c.lembrada != Nenhuma) {
            ASSERT_EQ(engine::lembraPasta(lembrada), "");
        }

        const PastaTorv p = engine::achaPasta(c.opcao ? std::optional<std::string>(dada) : std::nullopt, exe);
        EXPECT_EQ(p.origem, c.esperada);
        switch (c.esperada) {
            case PastaTorv::Origem::Opcao: EXPECT_EQ(p.dir, dada); break;
            case PastaTorv::Origem::Executavel: EXPECT_EQ(p.dir, exe); break;
            case PastaTorv::Origem::Lembrada: EXPECT_EQ(p.dir, lembrada); break;
            case PastaTorv::Origem::Nenhuma: {
                EXPECT_EQ(p.dir, "");
                // The console's message names every folder it looked at and how to give one.
                const std::string m = engine::semPasta(p);
                EXPECT_NE(m.find(exe), std::string::npos) << m;
                EXPECT_NE(m.find("--dir PASTA"), std::string::npos) << m;
                const std::string procurada = c.lembrada == SemIni ? lembrada : engine::arquivoLembranca();
                EXPECT_NE(m.find(procurada), std::string::npos) << m;
                break;
            }
        }
    }
}

TEST_F(UsuarioPrivado, RememberedUnderXdgConfigHomeOrTheHomeFoldersConfig) {
    const std::string d = pasta("lembrar", true);
    // A relative XDG_CONFIG_HOME is to be ignored, as an unset one.
    for (const char* xdg : {"config", "", "relativa/config"}) {
        SCOPED_TRACE(xdg);
        if (*xdg == 'c') ::setenv("XDG_CONFIG_HOME", (casa_ + xdg).c_str(), 1);
        else if (*xdg) ::setenv("XDG_CONFIG_HOME", xdg, 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        const std::string esperado = casa_ + (*xdg == 'c' ? "config" : ".config") + "/cvtorv/pasta";
        EXPECT_EQ(engine::arquivoLembranca(), esperado);
        fs::remove(esperado);
        // Given without its separator, or with two: one name, one separator.
        ASSERT_EQ(engine::lembraPasta(d.substr(0, d.size() - 1) + (*xdg ? "" : "//")), "");
        std::ifstream f(esperado);
        std::string linha;
        std::getline(f, linha);
        EXPECT_EQ(linha, d);
        EXPECT_EQ(engine::pastaLembrada(), d);
    }
    EXPECT_FALSE(fs::exists("relativa")) << "nothing is written relative to the working folder";
}

TEST_F(UsuarioPrivado, AFolderThatCannotBeRememberedIsSaid) {
    // XDG_CONFIG_HOME names a file: no folder can be made under it.
    std::ofstream(casa_ + "arquivo") << "x";
    ::setenv("XDG_CONFIG_HOME", (casa_ + "arquivo").c_str(), 1);
    const std::string erro = engine::lembraPasta(pasta("naolembrada", true));
    EXPECT_NE(erro.find("não foi possível lembrar a pasta"), std::string::npos) << erro;
    EXPECT_EQ(engine::pastaLembrada(), std::nullopt);
}

}  // namespace
