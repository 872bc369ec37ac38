// What the window reads about its folder (the database, whether it exists,
// its stored version, the file an undo would put back) changes nothing; the
// way a run makes a new database is named as such; a question closed by a
// signal is logged unanswered; an undo puts back only the file it named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "engine/consultas/situacao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/restauracao.h"
#include "engine/verificacoes/preflight.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

std::string le(const std::string& f) {
    std::ifstream i(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
}

// The files of a folder whose names start with `prefixo`, with their size and
// time except for `banco` (an attachment may rewrite its header): what
// "changes nothing" compares.
std::set<std::string> retrato(const std::string& pasta, const std::string& prefixo, const std::string& banco) {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        if (nome.rfind(prefixo, 0) != 0) continue;
        if (e.path().string() == banco) {
            r.insert(nome);
            continue;
        }
        std::error_code ec;
        const auto t = fs::last_write_time(e.path(), ec).time_since_epoch().count();
        r.insert(nome + " " + (e.is_regular_file() ? std::to_string(fs::file_size(e.path())) : "-") + " " +
                 std::to_string(t));
    }
    return r;
}

void copia(const std::string& de, const std::string& para) {
    fs::copy_file(de, para, fs::copy_options::overwrite_existing);
    fs::permissions(para,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
}

struct CasoSituacao {
    const char* nome;
    // Prepares the folder of the harness; returns the file an undo would put back ("" none).
    std::function<std::string(testdb::Harness&)> prepara;
    bool ini, existe;
    std::optional<int> versao;
    bool erro;
};

TEST(Situacao, ReadsTheFolderTheDatabaseAndItsVersionChangingNothing) {
    const CasoSituacao casos[] = {
        {"sit_sem_ini",
         [](testdb::Harness& h) {
             fs::remove(h.dir + "ToRv.ini");
             return std::string();
         },
         false, false, std::nullopt, true},
        {"sit_inexistente", [](testdb::Harness&) { return std::string(); }, true, false, std::nullopt, false},
        {"sit_v0", [](testdb::Harness&) { return std::string(); }, true, true, 0, false},
        {"sit_v28_anterior",
         [](testdb::Harness& h) {
             h.attach().execute("UPDATE OP_PARAM SET VER_CV = 28");
             // The older of two .anterior files, and a backup: the newest .anterior wins.
             copia(h.dbPath, h.dbPath + ".v20.20200101-000000.anterior");
             copia(h.dbPath, h.dbPath + ".v27.20250101-000000.fbk");
             copia(h.dbPath, h.dbPath + ".v27.20240101-000000.anterior");
             return h.dbPath + ".v27.20240101-000000.anterior";
         },
         true, true, 28, false},
        {"sit_v45_fbk",
         [](testdb::Harness& h) {
             h.attach().execute("UPDATE OP_PARAM SET VER_CV = 45");
             // A backup cut off in the middle is no way back.
             copia(h.dbPath, h.dbPath + ".v28.20250101-000000.fbk.parcial");
             copia(h.dbPath, h.dbPath + ".v28.20240101-000000.fbk");
             return h.dbPath + ".v28.20240101-000000.fbk";
         },
         true, true, 45, false},
        {"sit_nao_e_banco",
         [](testdb::Harness& h) {
             std::ofstream(h.dbPath, std::ios::trunc) << "isto não é um banco de dados";
             fs::permissions(h.dbPath, fs::perms::all);
             return std::string();
         },
         true, false, std::nullopt, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const bool novo = std::string(c.nome) == "sit_inexistente" || std::string(c.nome) == "sit_nao_e_banco";
        testdb::Harness h(c.nome, !novo);
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        const std::string restauravel = c.prepara(h);
        const std::string pastaBanco = fs::path(h.dbPath).parent_path().string();
        const std::string nomeBanco = fs::path(h.dbPath).filename().string();
        const auto antesPasta = retrato(h.dir, "", h.dbPath);
        const auto antesBanco = retrato(pastaBanco, nomeBanco, h.dbPath);

        const engine::Situacao s = engine::leSituacao(h.dir);

        EXPECT_EQ(s.pasta, h.dir);
        EXPECT_EQ(s.banco, c.ini ? h.dbPath : "");
        EXPECT_EQ(s.servidor, c.ini ? "localhost" : "");
        EXPECT_EQ(s.existe, c.existe);
        EXPECT_EQ(s.versao, c.versao);
        EXPECT_EQ(!s.erro.empty(), c.erro) << s.erro;
        EXPECT_TRUE(s.foraDeUso.empty()) << s.foraDeUso;
        EXPECT_EQ(s.restauravel, restauravel);
        if (!c.ini) {
            EXPECT_NE(s.erro.find("ToRv.ini"), std::string::npos) << s.erro;
        }
        // Nothing written, created or logged.
        EXPECT_EQ(retrato(h.dir, "", h.dbPath), antesPasta);
        EXPECT_EQ(retrato(pastaBanco, nomeBanco, h.dbPath), antesBanco);
        EXPECT_FALSE(fs::exists(h.dir + "ToRv.log"));
        if (c.existe) {
            EXPECT_EQ(h.attach().query("SELECT COUNT(*) FROM OP_PARAM").first("COUNT"),
                      std::optional<std::string>("1"));
        }
    }
}

// A run that creates the database says so, on the front end (the console
// prints the same line) and in the log; it never claims a copy.
TEST(Situacao, ANewDatabaseIsNamedAsSuchNotAsACopy) {
    testdb::Harness h("modo_novo", false);
    h.conv.btnExecClick();
    const std::string linha = "Criação de um banco de dados novo (o arquivo não existia).";
    bool viu = false;
    for (const auto& t : h.ui.statuses) {
        viu |= t == linha;
        EXPECT_EQ(t.find("Conversão numa cópia"), std::string::npos) << t;
    }
    EXPECT_TRUE(viu);
    const std::string log = le(h.dir + "ToRv.log");
    EXPECT_NE(log.find("modo: Criação de um banco de dados novo (o arquivo não existia)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("modo: Conversão"), std::string::npos) << log;
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("45"));
}

// A front end whose open question is closed by a request to end the process.
class SinalNaPergunta : public testdb::RecordingUi {
public:
    bool confirma(engine::Pergunta p, const std::string& texto) override {
        perguntas.push_back({p, texto});
        engine::pedeInterrupcao();
        return false;  // what a closed dialog returns
    }
};

struct CasoPergunta {
    const char* nome;
    engine::Pergunta qual;
    std::function<std::optional<fb::Attachment>(testdb::Harness&)> prepara;
};

TEST(Situacao, AQuestionClosedByASignalIsLoggedUnanswered) {
    const CasoPergunta casos[] = {
        {"sinal_outras", engine::Pergunta::OutrasConexoes,
         [](testdb::Harness& h) { return std::optional<fb::Attachment>(h.attach()); }},
        {"sinal_versao", engine::Pergunta::VersaoInferida,
         [](testdb::Harness& h) {
             h.attach().execute("CREATE DOMAIN SIM_NAO_TUDO AS CHAR(1)");  // an object of step 16
             return std::optional<fb::Attachment>();
         }},
        {"sinal_linhas", engine::Pergunta::LinhasRecusadas,
         [](testdb::Harness& h) {
             auto db = h.attach();
             for (int i = 1; i <= 3; ++i)
                 db.execute("INSERT INTO OP_ROLETADEIRA (DESC_ROLET) VALUES ('SEM CODIGO " + std::to_string(i) + "')");
             db.execute("UPDATE OP_ROLETADEIRA SET COD_ROLET = NULL");
             return std::optional<fb::Attachment>();
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(c.nome);
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        auto outro = c.prepara(h);
        SinalNaPergunta ui;
        engine::DataModule1 dm(h.dir);
        engine::Conversao conv(ui, dm);
        EXPECT_THROW(conv.btnExecClick(), engine::Interrompida);
        engine::esqueceInterrupcao();
        ASSERT_EQ(ui.perguntas.size(), 1u);
        EXPECT_EQ(ui.perguntas[0].qual, c.qual);
        EXPECT_FALSE(conv.cancelamento().has_value());

        const std::string log = le(h.dir + "ToRv.log");
        const std::string primeira = ui.perguntas[0].texto.substr(0, ui.perguntas[0].texto.find('\r'));
        EXPECT_NE(log.find("pergunta: " + primeira), std::string::npos) << log;
        EXPECT_NE(log.find("\n    sem resposta: fechada por um sinal de término\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("resposta: Não"), std::string::npos) << log;
        EXPECT_EQ(log.find("cancelada pelo usuário"), std::string::npos) << log;
        EXPECT_NE(log.find("fim: interrompido"), std::string::npos) << log;
        EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("0"));
    }
}

// The window asks about one file and puts back that one: a newer one found
// by then is refused, nothing changed.
TEST(Situacao, AnUndoPutsBackOnlyTheFileItNamed) {
    testdb::Harness h("restaura_nomeado");
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    const std::string perguntado = h.dbPath + ".v0.20200101-000000.anterior";
    const std::string novo = h.dbPath + ".v0.20210101-000000.anterior";
    copia(h.dbPath, perguntado);
    copia(h.dbPath, novo);
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 45");
    EXPECT_EQ(engine::aRestaurar(h.dbPath), novo);
    try {
        engine::restaura(h.dir, h.ui, perguntado);
        ADD_FAILURE() << "restored a file nobody was asked about";
    } catch (const engine::Recusa& e) {
        const std::string t = e.what();
        EXPECT_NE(t.find(novo), std::string::npos) << t;
        EXPECT_NE(t.find(perguntado), std::string::npos) << t;
        EXPECT_NE(t.find("Nada foi alterado"), std::string::npos) << t;
    }
    EXPECT_TRUE(fs::exists(perguntado));
    EXPECT_TRUE(fs::exists(novo));
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("45"));
    // The file it named goes back.
    const engine::Restauracao r = engine::restaura(h.dir, h.ui, novo);
    EXPECT_EQ(r.origem, novo);
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("0"));
}

}  // namespace
