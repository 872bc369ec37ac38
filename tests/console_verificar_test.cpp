// cvtorv --console --verificar, run as a separate process: exit 0 on
// databases exactly at their version's schema (made by the tool, or by
// independent scripts of the same statements), 4 with one line per
// difference, 1 on errors; no page of the database changes, nothing appears
// beside it, and another client may stay attached throughout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "db/formato.h"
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

// The line that names the file's structure, as this system's engine writes it.
std::string formato(const std::string& banco) {
    return "Formato do arquivo: " + fb::descreveFormato(*fb::leOds(banco)) + ".\n";
}
std::string formato(const testdb::Harness& h) { return formato(h.dbPath); }

void poeVersao(testdb::Harness& h, int v) { h.attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(v)); }

TEST(Verificar, ExitsZeroOnDatabasesMadeByTheToolAtVersions0_20And45) {
    testdb::Harness h0("vf0");
    auto s = verifica(h0);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h0.dbPath + " é exatamente o esquema da versão 0.\n" + formato(h0));

    testdb::Harness h20("vf20");
    h20.applyThrough(20);
    h20.dm.fechaPrincipal();
    h20.dm.fechaSenhas();
    poeVersao(h20, 20);
    s = verifica(h20);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h20.dbPath + " é exatamente o esquema da versão 20.\n" + formato(h20));

    testdb::Harness h45("vf45");
    h45.conv.btnExecClick();
    s = verifica(h45);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    EXPECT_EQ(s.out, "O banco de dados " + h45.dbPath + " é exatamente o esquema da versão 45.\n" + formato(h45));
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

std::string fonteDe(fb::Attachment& db, const std::string& gatilho) {
    return *db.query("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + gatilho + "'")
                .rows.at(0)
                .at(0);
}

struct Caso {
    const char* nome;
    std::function<void(fb::Attachment&)> muda;
    int status;
    std::vector<std::string> trechos;  // what the output holds
};

// A version-0 database with production rows (bench/gera-banco.sh) upgraded by
// the tool to 45, then: left alone, backed up and restored, its key trigger
// of the autoclaves in upper case (the same code), the same trigger changed in
// two places, the owner's privileges on the autoclaves revoked, the tyres'
// generator restarted below their keys.
TEST(Verificar, AnUpgradedPlantDatabaseAndFourHandMadeChanges) {
    testdb::Harness h("vfplanta", false);
    const std::string gerado = h.dir + "v0-linhas.fdb";
    auto s = testdb::rodaComando(std::string(CVTORV_FONTE "/bench/gera-banco.sh 30 ") + gerado);
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    h.writeIni(testdb::copiaDe(gerado, "vfplanta_v0"));
    h.conv.btnExecClick();
    ASSERT_FALSE(h.conv.cancelamento());
    const std::string v45 = h.dbPath;
    ASSERT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    const std::string maiuscula = [&] {
        fb::Attachment db = h.attach();
        std::string t = fonteDe(db, "OP_AUTOCLAVE_BI");
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    }();
    const Caso casos[] = {
        {"intocado", nullptr, 0, {"é exatamente o esquema da versão 45."}},
        {"gatilho_em_maiusculas",
         [&](fb::Attachment& db) { db.execute("ALTER TRIGGER OP_AUTOCLAVE_BI " + maiuscula); },
         0,
         {"é exatamente o esquema da versão 45."}},
        {"duas_mudancas_no_gatilho",
         [](fb::Attachment& db) {
             std::string t = fonteDe(db, "OP_AUTOCLAVE_BI");
             t.replace(t.find("is null"), 7, "< 0");
             t.replace(t.find("_id,1)"), 6, "_id,10)");
             db.execute("ALTER TRIGGER OP_AUTOCLAVE_BI " + t);
         },
         4,
         {"\n  gatilho OP_AUTOCLAVE_BI: a versão 45 tem código \"", "\ngatilho OP_AUTOCLAVE_BI, código:\n",
          "\n-  if (new.cod_autoclave is null) then\n", "\n+  if (new.cod_autoclave < 0) then\n",
          "\n-    new.cod_autoclave = gen_id(gen_op_autoclave_id,1);\n",
          "\n+    new.cod_autoclave = gen_id(gen_op_autoclave_id,10);\n"}},
        {"privilegios_do_dono_revogados",
         [](fb::Attachment& db) { db.execute("REVOKE ALL ON OP_AUTOCLAVE FROM SYSDBA"); },
         4,
         {"\n  privilégios do dono sobre a tabela OP_AUTOCLAVE: a versão 45 tem ("}},
        {"gerador_reiniciado",
         [](fb::Attachment& db) { db.execute("ALTER SEQUENCE GEN_OP_CADPNEU_ID RESTART WITH 0"); },
         4,
         {"\n  gerador GEN_OP_CADPNEU_ID: vale ",
          ", abaixo do maior OP_CADPNEU.COD_PNEU (30), que o gatilho OP_CADPNEU_BI"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        h.writeIni(testdb::copiaDe(v45, std::string("vfplanta_") + c.nome));
        if (c.muda) {
            fb::Attachment db = h.attach();
            c.muda(db);
        }
        s = verifica(h);
        EXPECT_EQ(s.status, c.status) << s.out << s.err;
        for (const auto& t : c.trechos) EXPECT_NE(s.out.find(t), std::string::npos) << t << "\n" << s.out;
    }

    // Backed up and restored through the server: the same schema.
    const auto p = testdb::serverParams(v45);
    const std::string copia = testdb::scratchDir() + "/vfplanta.fbk";
    fs::remove(copia);
    s = testdb::rodaComando("gbak -b -user " + p.user + " -password '" + p.password + "' localhost:" + v45 + " " +
                            copia + " && gbak -c -user " + p.user + " -password '" + p.password + "' " + copia +
                            " localhost:" + testdb::scratchDir() + "/vfplanta_r.fdb");
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    h.writeIni(testdb::scratchDir() + "/vfplanta_r.fdb");
    s = verifica(h);
    EXPECT_EQ(s.status, 0) << s.out << s.err;
    fs::remove(copia);
}

TEST(Verificar, ADatabaseThatDoesNotOpenExitsOneSayingSo) {
    testdb::Harness h("vfsem", false);  // ToRv.ini names a file that does not exist
    const auto s = testdb::roda("--console --verificar --dir " + h.dir);
    EXPECT_EQ(s.status, 1) << s.out << s.err;
    EXPECT_NE(s.err.find("Não foi possível abrir o banco de dados " + h.dbPath), std::string::npos) << s.err;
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
    EXPECT_EQ(s.out, "O banco de dados " + banco + " é exatamente o esquema da versão 45.\n" + formato(banco));
}

}  // namespace
