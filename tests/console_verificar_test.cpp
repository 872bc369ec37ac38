// cvtorv --console --verificar, run as a separate process: exit 0 on
// databases exactly at their version's schema (made by the tool, or by
// independent scripts of the same statements), 4 with one line per
// difference, 1 on errors; no page of the database changes, nothing appears
// beside it, and another client may stay attached throughout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/support/harness.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> arquivosDa(const std::string& pasta) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(pasta))
        if (e.path().filename().string().rfind("stderr-", 0) != 0)
            s.insert(e.path().filename().string());  // the tests' own
    return s;
}

// Runs --verificar on the harness's database with another client attached
// in an open transaction, and checks that no page and no file beside it changed.
testdb::Saida verifica(testdb::Harness& h) {
    testdb::assenta(h.dbPath);
    fb::Attachment outro = h.attach();
    fb::Transaction t = outro.begin();
    t.query("SELECT COUNT(*) FROM OP_PARAM");
    const auto pasta = fs::path(h.dbPath).parent_path().string();
    const auto arquivos = arquivosDa(pasta);
    const auto antes = testdb::fotografa(h.dbPath);
    const auto s = testdb::roda("--console --verificar --dir " + h.dir);
    const auto depois = testdb::fotografa(h.dbPath);
    EXPECT_TRUE(testdb::paginasAlteradas(antes, depois).empty()) << "pages changed by --verificar";
    EXPECT_EQ(arquivosDa(pasta), arquivos) << "files beside the database";
    return s;
}

void poeVersao(testdb::Harness& h, int v) { h.attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(v)); }

TEST(Verificar, ExitsZeroOnDatabasesMadeByTheToolAtVersions0_20And45) {
    testdb::Harness h0("vf0");
    auto s = verifica(h0);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h0.dbPath + " é exatamente o esquema da versão 0.\n");

    testdb::Harness h20("vf20");
    h20.applyThrough(20);
    h20.dm.fechaPrincipal();
    h20.dm.fechaSenhas();
    poeVersao(h20, 20);
    s = verifica(h20);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h20.dbPath + " é exatamente o esquema da versão 20.\n");

    testdb::Harness h45("vf45");
    h45.conv.btnExecClick();
    s = verifica(h45);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h45.dbPath + " é exatamente o esquema da versão 45.\n");
    // The run log, beside ToRv.ini, holds the check.
    std::ifstream log(h45.dir + "ToRv.log");
    const std::string texto((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(texto.find("verificação do esquema: O banco de dados " + h45.dbPath + " é exatamente"), std::string::npos)
        << texto;
}

struct Deriva {
    const char* nome;
    std::vector<std::string> sql;
    std::string linha;  // the start of the line that names the object
};

// The eight kinds of hand-made change of a plant's database.
const Deriva kDerivas[] = {
    {"coluna", {"ALTER TABLE OP_PARAM ADD EXTRA_X INTEGER"}, "coluna OP_PARAM.EXTRA_X: a versão 45 não tem;"},
    {"tipo",
     {"ALTER TABLE ATEND_FUNCIONARIO ALTER FUNCAO TYPE VARCHAR(60)"},
     "coluna ATEND_FUNCIONARIO.FUNCAO: a versão 45 tem tipo \"VARCHAR(30) CHARACTER SET ISO8859_1\"; o banco de "
     "dados tem tipo \"VARCHAR(60) CHARACTER SET ISO8859_1\"."},
    {"fk",
     {"ALTER TABLE OP_ACESSORIOS DROP CONSTRAINT FK_OP_ACESSORIOS_ITEM"},
     "chave estrangeira FK_OP_ACESSORIOS_ITEM: a versão 45 tem ("},
    {"indice", {"DROP INDEX CFLANC_000001"}, "índice CFLANC_000001: a versão 45 tem ("},
    {"gatilho", {"ALTER TRIGGER OP_ACESSORIOS_BI AS BEGIN END"}, "gatilho OP_ACESSORIOS_BI: a versão 45 tem código"},
    {"procedimento",
     {"ALTER PROCEDURE ATUALIZA_MOVIM AS BEGIN EXIT; END"},
     "procedimento ATUALIZA_MOVIM: a versão 45 tem código"},
    {"tabela", {"CREATE TABLE EXTRA_T (A INTEGER)"}, "tabela EXTRA_T: a versão 45 não tem; o banco de dados tem."},
    {"gerador",
     {"DROP TRIGGER OP_ACESSORIOS_BI", "DROP SEQUENCE GEN_OP_ACESSORIOS_ID"},
     "gerador GEN_OP_ACESSORIOS_ID: a versão 45 tem; o banco de dados não tem."},
};

TEST(Verificar, EachOfEightHandMadeChangesExitsFourNamingTheObjectAndChangesNothing) {
    testdb::Harness h("vfderiva");
    h.conv.btnExecClick();
    const std::string v45 = h.dbPath;
    for (const auto& d : kDerivas) {
        SCOPED_TRACE(d.nome);
        h.writeIni(testdb::copiaDe(v45, std::string("vfderiva_") + d.nome));
        {
            fb::Attachment db = h.attach();
            for (const auto& s : d.sql) db.execute(s);
        }
        const auto s = verifica(h);
        EXPECT_EQ(s.status, 4) << s.out << s.err;
        EXPECT_EQ(s.out.rfind("O banco de dados " + h.dbPath + " difere do esquema da versão 45 (", 0), 0u) << s.out;
        EXPECT_NE(s.out.find("\n  " + d.linha), std::string::npos) << s.out;
    }
}

TEST(Verificar, ADatabaseThatDoesNotOpenExitsOneSayingSo) {
    testdb::Harness h("vfsem", false);  // ToRv.ini names a file that does not exist
    const auto s = testdb::roda("--console --verificar --dir " + h.dir);
    EXPECT_EQ(s.status, 1) << s.out << s.err;
    EXPECT_NE(s.err.find("O banco de dados " + h.dbPath + " no servidor localhost não existe: confira DIRETORIO"),
              std::string::npos)
        << s.err;
    EXPECT_NE(s.err.find("No such file or directory"), std::string::npos) << "the engine's text below";
    EXPECT_FALSE(fs::exists(h.dbPath));
}

// The baseline loaded by isql-fb from the script's text and the steps' statements
// as isql-fb runs them (tools/ and bench/): the same schema as the tool's.
TEST(Verificar, ExitsZeroOnADatabaseBuiltByIndependentScriptsOfTheSameStatements) {
    testdb::Harness h("vfisql", false);
    const std::string banco = h.dir + "isql.fdb";
    const auto p = testdb::serverParams(banco);
    const std::string env = "CVTORV_PASSWORD='" + p.password + "' ";
    auto s = testdb::rodaComando(env + CVTORV_FONTE "/tools/load-baseline-isql.sh " + banco);
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    // Statements whose guard would skip them fail here, as they do in the run.
    // The catalogue's texts are UTF-8; the run sends them as ISO8859_1, and an
    // exception's message keeps the bytes it was sent: so does the script.
    const auto passos =
        testdb::rodaComando(std::string(CVTORV_PASSOS_ISQL) + " | iconv -f UTF-8 -t ISO-8859-1 > " + h.dir +
                            "passos.sql && isql-fb -q -ch ISO8859_1 -user " + p.user + " -password '" + p.password +
                            "' -i " + h.dir + "passos.sql localhost:" + banco);
    h.writeIni(banco);
    poeVersao(h, 45);
    s = testdb::roda("--console --verificar --dir " + h.dir);
    EXPECT_EQ(s.status, 0) << s.out << s.err << "\nisql-fb:\n" << passos.err;
    EXPECT_EQ(s.out, "O banco de dados " + banco + " é exatamente o esquema da versão 45.\n");
}

}  // namespace
