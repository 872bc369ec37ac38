// The questions that may decline a run come before anything is written: a
// declined run leaves no backup, no version, no "Concluído!", and its log
// says which question was declined; a run that goes ahead logs each question
// with its answer, who else was attached, how it was made and its backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "engine/verificacoes/preflight.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

std::string le(const std::string& f) {
    std::ifstream i(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
}

bool contem(const std::vector<std::string>& v, const std::string& t) {
    return std::find(v.begin(), v.end(), t) != v.end();
}

// Backups of the database: "<database>.v<version>.<when>.fbk" beside it.
std::vector<std::string> copias(const std::string& banco) {
    std::vector<std::string> r;
    const std::string prefixo = fs::path(banco).filename().string() + ".v";
    for (const auto& e : fs::directory_iterator(fs::path(banco).parent_path()))
        if (e.path().filename().string().rfind(prefixo, 0) == 0) r.push_back(e.path().string());
    return r;
}

std::string versao(const testdb::Harness& h) {
    return h.attach().query("SELECT COALESCE(VER_CV, -1) FROM OP_PARAM").rows.at(0).at(0).value_or("?");
}

// Thirteen machines without a code: the NOT NULL of step 29 refuses them.
void semCodigo(fb::Attachment& db) {
    for (int i = 1; i <= 13; ++i)
        db.execute("INSERT INTO OP_ROLETADEIRA (DESC_ROLET) VALUES ('SEM CODIGO " + std::to_string(i) + "')");
    db.execute("UPDATE OP_ROLETADEIRA SET COD_ROLET = NULL");
}

struct Caso {
    const char* nome;
    engine::Pergunta qual;
    // Makes the database ask the question; may leave a connection attached.
    std::function<std::optional<fb::Attachment>(testdb::Harness&)> prepara;
};

const Caso kCasos[] = {
    {"outras_conexoes", engine::Pergunta::OutrasConexoes,
     [](testdb::Harness& h) { return std::optional<fb::Attachment>(h.attach()); }},
    {"versao_atras", engine::Pergunta::VersaoInferida,
     [](testdb::Harness& h) {
         h.attach().execute("CREATE DOMAIN SIM_NAO_TUDO AS CHAR(1)");  // an object of step 16
         return std::optional<fb::Attachment>();
     }},
    {"linhas_recusadas", engine::Pergunta::LinhasRecusadas,
     [](testdb::Harness& h) {
         auto db = h.attach();
         semCodigo(db);
         return std::optional<fb::Attachment>();
     }},
};

TEST(Perguntas, DecliningAnyQuestionWritesNothingAndSaysSo) {
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h(std::string("recusa_") + c.nome);
        const std::string antes = versao(h);
        auto outro = c.prepara(h);
        h.ui.resposta = false;
        h.conv.btnExecClick();

        ASSERT_FALSE(h.ui.perguntas.empty());
        EXPECT_EQ(h.ui.perguntas.back().qual, c.qual);
        ASSERT_TRUE(h.conv.cancelamento().has_value());
        EXPECT_TRUE(copias(h.dbPath).empty());
        EXPECT_FALSE(contem(h.ui.statuses, "Concluído!"));
        EXPECT_FALSE(contem(h.ui.statuses, "Copiando BD!"));
        EXPECT_TRUE(contem(h.ui.statuses, "Conversão cancelada."));
        ASSERT_FALSE(h.ui.mensagens.empty());
        EXPECT_EQ(h.ui.mensagens.back().texto, "Conversão cancelada. Nada foi alterado.");
        EXPECT_TRUE(h.ui.echoes.empty());
        EXPECT_EQ(versao(h), antes);

        const std::string log = le(h.dir + "ToRv.log");
        EXPECT_NE(log.find("pergunta: " + h.ui.perguntas.back().texto.substr(0, 20)), std::string::npos) << log;
        EXPECT_NE(log.find("resposta: Não"), std::string::npos) << log;
        EXPECT_NE(log.find("fim: cancelada pelo usuário: " + engine::nomeDa(c.qual)), std::string::npos) << log;
        for (const char* nada : {"cópia de segurança", "modo:", "versão antes", "aplicado em", "concluído"})
            EXPECT_EQ(log.find(nada), std::string::npos) << nada << "\n" << log;
    }
}

// Going on with other clients attached: on a copy, production is shut down
// before the steps, so the question says their connections will be ended;
// in place it does not.
TEST(Perguntas, OtherClientsAreToldWhenTheCopyWillDisconnectThem) {
    for (const bool noProprio : {false, true}) {
        SCOPED_TRACE(noProprio ? "in place" : "on a copy");
        testdb::Harness h(noProprio ? "desconecta_no_proprio" : "desconecta_copia");
        if (noProprio) h.noProprioBanco();
        auto outro = h.attach();
        h.ui.resposta = false;
        h.conv.btnExecClick();
        ASSERT_EQ(h.ui.perguntas.size(), 1u);
        const std::string& texto = h.ui.perguntas[0].texto;
        EXPECT_EQ(texto.find("essas conexões serão desfeitas") != std::string::npos, !noProprio) << texto;
        EXPECT_TRUE(texto.ends_with("\rContinuar mesmo assim?")) << texto;
        EXPECT_EQ(outro.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "0");
    }
}

// The refused rows are the last question: the list shows all of them, with
// their count, and going ahead logs it before the backup is written.
TEST(Perguntas, GoingAheadLogsTheAnswersWhoWasAttachedAndTheBackup) {
    testdb::Harness h("segue");
    {
        auto db = h.attach();
        semCodigo(db);
        db.execute("UPDATE OP_PARAM SET VER_CV = 28");  // fewer steps to run; step 29 is pending
    }
    fb::Attachment outro = h.attach();
    h.ui.resposta = true;
    h.conv.btnExecClick();
    ASSERT_FALSE(h.conv.cancelamento().has_value());
    ASSERT_EQ(h.ui.perguntas.size(), 2u);
    EXPECT_EQ(h.ui.perguntas[0].qual, engine::Pergunta::OutrasConexoes);
    EXPECT_EQ(h.ui.perguntas[1].qual, engine::Pergunta::LinhasRecusadas);
    const std::string& lista = h.ui.perguntas[1].texto;
    EXPECT_NE(lista.find("(2 casos):\r  Passo 29, tabela OP_ROLETADEIRA"), std::string::npos) << lista;
    EXPECT_NE(lista.find("13 valores"), std::string::npos) << lista;
    EXPECT_TRUE(contem(h.ui.statuses, "Concluído!"));

    const auto feitas = copias(h.dbPath);
    ASSERT_EQ(feitas.size(), 1u);
    const std::string log = le(h.dir + "ToRv.log");
    // In this order: both questions, who else was attached, how, the steps, then the way back.
    const std::vector<std::string> ordem = {
        "pergunta: Há outras conexões ao banco de dados " + h.dbPath + " (1 conexão):",
        "resposta: Sim",
        "seguiu com outras conexões ao banco de dados:\n    usuário SYSDBA, de ",
        "pergunta: Há linhas que os próximos passos não conseguem cobrir com suas chaves (2 casos):",
        "SEM CODIGO",
        "resposta: Sim",
        "modo: Conversão numa cópia do banco de dados",
        "versão antes: 28",
        "1 conexão de outro programa foi desfeita ao tirar o banco de dados de uso",
        "passo 29 aplicado em ",
        "o anterior ficou em " + feitas[0],
        "fim: concluído",
    };
    size_t p = 0;
    for (const auto& t : ordem) {
        const size_t q = log.find(t, p);
        EXPECT_NE(q, std::string::npos) << t << "\n" << log;
        if (q != std::string::npos) p = q + t.size();
    }
    fs::remove(feitas[0]);
}

}  // namespace
