// ToRv.ini as the tool reads it: every line checked before any value is
// used, a line the reader would misread stopping the run by its number, a
// bad value naming the key and the values it takes, an unknown key said.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ajustes/leitura_ini.h"
#include "engine/execucao/erro_execucao.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// Substring test used both ways: a listed piece must appear in the refusal or warning, and a
// forbidden piece, such as a fragment of a password, must not.
bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

// Each case writes its own ToRv.ini, calls leINI and matches the text of the ErroExecucao it
// throws. A case with no expected pieces must be read without any refusal.
TEST(Configuracao, LinesTheReaderWouldMisreadStopTheRunNamingThem) {
    struct Caso {
        const char* nome;
        std::string texto;
        std::vector<std::string> diz;     // in the refusal ("" accepted)
        std::vector<std::string> naoDiz;  // never in it
    };
    // 198 bytes with "/x.f" after it
    const std::string longa = "DIRETORIO=/" + std::string(engine::limiteLinhaIni() - 15, 'p');
    // longa is the 11 bytes of "DIRETORIO=/" plus limit−15 letters. Adding "/x.f" makes the line
    // exactly the limit (198, as the refusal says), and it is accepted. Adding twelve letters
    // instead makes limit+8 bytes, and it is refused. The password cases also list pieces of the
    // password that the refusal must not repeat.
    const std::vector<Caso> casos = {
        {"caminho partido em dois",
         "[DATABASE]\nDIRETORIO=/srv/torv/Produ\nção/TORV.FDB\n",
         {"linha 3", "\"ção/TORV.FDB\"", "chave=valor", "numa só"},
         {}},
        {"senha partida em duas",
         "[DATABASE]\nDIRETORIO=/x.fdb\nSENHA=abc\ndefghi\n",
         {"linha 4", "senha"},
         {"defghi"}},
        {"senha sem igual", "[DATABASE]\nSENHA plumtiger\nDIRETORIO=/x.fdb\n", {"linha 2"}, {"plumtiger"}},
        {"linha recuada depois de uma chave",
         "[DATABASE]\nDIRETORIO=/x.fdb\n   SERVIDOR=outro\n",
         {"linha 3", "continuação", "SERVIDOR=outro"},
         {}},
        {"secao sem fecho", "[DATABASE\nDIRETORIO=/x.fdb\n", {"linha 1", "[NOME]"}, {}},
        {"dois pontos", "[DATABASE]\nSERVIDOR: localhost\nDIRETORIO=/x.fdb\n", {"linha 2"}, {}},
        {"chave vazia", "[DATABASE]\n=/x.fdb\n", {"linha 2"}, {}},
        {"linha de outra secao", "[OUTRA]\nlixo\n[DATABASE]\nDIRETORIO=/x.fdb\n", {"linha 2", "\"lixo\""}, {}},
        {"linha longa demais", "[DATABASE]\n" + longa + "pppppppppppp\n", {"linha 2", "mais de 198"}, {"pppp"}},
        {"linha no limite", "[DATABASE]\n" + longa + "/x.f\n", {}, {}},
        {"comentarios e linhas vazias", "; comentário\n\n# outro\n[DATABASE]\r\nDIRETORIO = /x.fdb ; fim\r\n", {}, {}},
        {"BOM no começo", "\xEF\xBB\xBF[DATABASE]\nDIRETORIO=/x.fdb\n", {}, {}},
        {"COPIA desconhecida",
         "[DATABASE]\nDIRETORIO=/x.fdb\nCOPIA=sim\n",
         {"linha 3", "COPIA=sim", "COPIA=0", "COPIA=FBK", "COPIA=1"},
         {}},
        {"ESPERA_BLOQUEIO com texto",
         "[DATABASE]\nDIRETORIO=/x.fdb\nESPERA_BLOQUEIO=dez\n",
         {"linha 3", "ESPERA_BLOQUEIO=dez", "0 a 86400", "30"},
         {}},
        {"ESPERA_BLOQUEIO demais", "[DATABASE]\nDIRETORIO=/x.fdb\nESPERA_BLOQUEIO=86401\n", {"86401"}, {}},
        {"ESPERA_BLOQUEIO negativo", "[DATABASE]\nDIRETORIO=/x.fdb\nESPERA_BLOQUEIO=-1\n", {"-1"}, {}},
    };
    // A new Harness per case keeps one case's file and state from reaching the next.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h("ini_linhas", false);
        // Binary mode writes the text unchanged, so the CR bytes and the UTF-8 byte order mark of
        // some cases reach the reader as given.
        std::ofstream(h.dir + "ToRv.ini", std::ios::binary | std::ios::trunc) << c.texto;
        std::string erro;
        // Only ErroExecucao is caught, so any other exception escapes and fails the test. The
        // refusal must also say it happened while reading this very file.
        try {
            h.conv.leINI();
        } catch (const engine::ErroExecucao& e) {
            erro = e.what();
            // what the run was doing names the file
            EXPECT_EQ(e.fazendo(), "Lendo as configurações em " + h.dir + "ToRv.ini");
        }
        EXPECT_EQ(erro.empty(), c.diz.empty()) << erro;
        for (const auto& d : c.diz) EXPECT_TRUE(contem(erro, d)) << d << " in: " << erro;
        for (const auto& d : c.naoDiz) EXPECT_FALSE(contem(erro, d)) << d << " in: " << erro;
        if (c.diz.empty()) {
            // For accepted files the database path must end in a name starting with "x.f". That
            // holds both for "/x.fdb" and for the limit case, whose path ends in "/x.f".
            EXPECT_EQ(fs::path(h.conv.vgb_dirBD).filename().string().rfind("x.f", 0), 0u);
        }
    }
}

// These files read without error. Each case checks the resulting connection settings and the
// warnings sent to the front end as statuses.
TEST(Configuracao, EmptyValuesMeanTheDefaultsAndUnknownKeysAreSaid) {
    struct Caso {
        const char* nome;
        std::string linhas;  // after DIRETORIO
        std::string servidor, usuario;
        bool senhaPadrao;
        int espera;
        std::vector<std::string> avisos;  // pieces of the warnings, in order
    };
    const std::vector<Caso> casos = {
        {"ausentes", "", "localhost", "SYSDBA", true, 30, {}},
        {"vazios", "USUARIO=\nSENHA=\nESPERA_BLOQUEIO=\nCOPIA=\n", "localhost", "SYSDBA", true, 30, {}},
        {"dados", "USUARIO=OUTRO\nSENHA=segredo\nESPERA_BLOQUEIO=7\nCOPIA=fbk\n", "localhost", "OUTRO", false, 7, {}},
        {"chave desconhecida",
         "DIRECTORIO=/y.fdb\nPORTA=3050\n",
         "localhost",
         "SYSDBA",
         true,
         30,
         {"linha 3: a chave DIRECTORIO", "linha 4: a chave PORTA"}},
        {"chave repetida", "ESPERA_BLOQUEIO=5\nESPERA_BLOQUEIO=9\n", "localhost", "SYSDBA", true, 9, {"linha 4"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h("ini_padroes", false);
        std::ofstream(h.dir + "ToRv.ini", std::ios::trunc) << "[DATABASE]\nDIRETORIO=/x.fdb\n" << c.linhas;
        h.conv.leINI();
        EXPECT_EQ(h.conv.vgb_dirBD, "/x.fdb");
        EXPECT_EQ(h.dm.credenciais.servidor, c.servidor);
        EXPECT_EQ(h.dm.credenciais.usuario, c.usuario);
        // The password is compared with the default rather than printed, so a failure shows only
        // true or false.
        EXPECT_EQ(h.dm.credenciais.senha == engine::Credenciais::defaultSenha(), c.senhaPadrao);
        EXPECT_EQ(h.dm.credenciais.esperaBloqueio, c.espera);
        std::vector<std::string> avisos;
        // Only statuses starting with "Aviso: " are warnings. The count is asserted first, so the
        // index never runs past the expected list.
        for (const auto& s : h.ui.statuses)
            if (s.rfind("Aviso: ", 0) == 0) avisos.push_back(s);
        ASSERT_EQ(avisos.size(), c.avisos.size());
        for (size_t i = 0; i < avisos.size(); ++i) {
            EXPECT_TRUE(contem(avisos[i], c.avisos[i])) << avisos[i];
            // Each warning either lists the keys the reader takes (an unknown key) or names the
            // line whose value holds (a repeated key).
            EXPECT_TRUE(contem(avisos[i], "DIRETORIO, SERVIDOR, USUARIO, SENHA, COPIA, ESPERA_BLOQUEIO") ||
                        contem(avisos[i], "vale a da linha"))
                << avisos[i];
        }
    }
}

// A path broken in two: the first half would name a missing database, which
// the run would create; the line is refused first and nothing is created.
TEST(Configuracao, BrokenDirectoryLineCreatesNoDatabase) {
    testdb::Harness h("ini_partido", false);
    std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
        << "[DATABASE]\nDIRETORIO=" << h.dir
        << "Nov\na.FDB\nSERVIDOR=localhost\nSENHA=" << testdb::serverParams("").password << "\n";
    // This is the folder's listing before the run, compared afterwards to show the refusal left no
    // file behind.
    std::vector<std::string> antes;
    for (const auto& e : fs::directory_iterator(h.dir)) antes.push_back(e.path().filename());
    try {
        // btnExecClick runs the whole process, which would create a missing database; reaching the
        // next line means the broken file was accepted.
        h.conv.btnExecClick();
        ADD_FAILURE() << "accepted";
    } catch (const engine::ErroExecucao& e) {
        EXPECT_TRUE(contem(e.what(), "linha 3")) << e.what();
        EXPECT_TRUE(contem(e.what(), "\"a.FDB\"")) << e.what();
    }
    // Neither the database the first half names nor a file in progress beside it may exist.
    EXPECT_FALSE(fs::exists(h.dir + "Nov"));
    EXPECT_FALSE(fs::exists(h.dir + "Nov.criando"));
    std::vector<std::string> depois;
    for (const auto& e : fs::directory_iterator(h.dir))
        if (e.path().filename() != "ToRv.log") depois.push_back(e.path().filename());
    std::sort(antes.begin(), antes.end());
    std::sort(depois.begin(), depois.end());
    EXPECT_EQ(depois, antes);
    // No status may announce a creation, so the refusal came before any building step.
    EXPECT_TRUE(std::none_of(h.ui.statuses.begin(), h.ui.statuses.end(),
                             [](const std::string& s) { return contem(s, "Criando"); }));
}

// The password is never put into a line: a word of the log equal to it is
// left as it is, and the password itself is nowhere in the log. (The run
// stops before it connects: DIRETORIO names a folder.)
TEST(Configuracao, PasswordEqualToAWordOfTheLogLeavesTheWord) {
    struct Caso {
        const char* senha;
        const char* palavra;  // a piece every log of such a stopped run holds
    };
    // Each password is a word found in the log of the stopped run. The log must still hold that
    // word intact and contain neither a masking "***" nor a SENHA= line.
    for (const auto& c : {Caso{"passo", "passos aplicados"}, Caso{"banco", "banco: "}, Caso{"pasta", "a pasta"}}) {
        SCOPED_TRACE(c.senha);
        testdb::Harness h(std::string("ini_senha_") + c.senha, false);
        std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
            << "[DATABASE]\nDIRETORIO=" << h.dir << "\nSERVIDOR=localhost\nSENHA=" << c.senha << "\n";
        EXPECT_THROW(h.conv.btnExecClick(), std::exception);
        std::ifstream f(h.dir + "ToRv.log");
        const std::string log{std::istreambuf_iterator<char>(f), {}};
        EXPECT_TRUE(contem(log, c.palavra)) << log;
        EXPECT_FALSE(contem(log, "***")) << log;
        EXPECT_FALSE(contem(log, "SENHA=")) << log;
    }
}

}  // namespace
