// The schema check: how source texts and schemas compare, the schemas the
// program carries against a fresh build, databases made by the tool at
// versions 0, 20 and 45, one injected difference per kind of object, and the
// checks a run makes before its first step, after its last and on its copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/conferencia/construcao.h"
#include "engine/conferencia/esquema.h"
#include "engine/conferencia/pontos.h"
#include "engine/conferencia/referencia.h"
#include "engine/modos/troca.h"
#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using namespace engine::conferencia;

namespace {

std::string junta(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

// The differences of a database (through the server) from a version's schema.
std::vector<std::string> diferencas(const std::string& banco, int versao) {
    fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
    return compara(esperado(versao), le(db), versao);
}

bool algumaComeca(const std::vector<std::string>& linhas, const std::string& inicio) {
    for (const auto& l : linhas)
        if (l.rfind(inicio, 0) == 0) return true;
    return false;
}

TEST(NormalizaFonte, BlanksAndLineEndsCountForNothingButWordsAndQuotedTextDo) {
    struct Caso {
        const char *a, *b;
        bool iguais;
    } casos[] = {
        {"AS\r\nBEGIN\n  new.a = 1;\nEND", "AS BEGIN new.a=1; END", true},
        {"a  +\tb", "a+b", true},
        {"  select x from t  ", "select x\rfrom t", true},
        {"select 'A  B' from t", "select 'A B' from t", false},
        {"new.a = 1", "new.a = 2", false},
        {"select ab from t", "select a b from t", false},
        {"\"MY  COL\"", "\"MY COL\"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(normalizaFonte(c.a) == normalizaFonte(c.b), c.iguais) << c.a << " | " << c.b;
}

TEST(Compara, EachLineNamesTheObjectWhatTheVersionHasAndWhatTheDatabaseHas) {
    Esquema v, b;
    v.objetos["tabela T"];
    v.objetos["coluna T.A"] = {{"tipo", "INTEGER"}, {"nulo", "NOT NULL"}};
    v.objetos["índice I"] = {{"colunas", "(A)"}};
    b.objetos["tabela T"];
    b.objetos["coluna T.A"] = {{"tipo", "BIGINT"}, {"nulo", "NOT NULL"}, {"padrão", "0"}};
    b.objetos["gerador G"];
    EXPECT_EQ(junta(compara(v, b, 7)),
              "coluna T.A: a versão 7 não tem padrão; o banco de dados tem padrão \"0\".\n"
              "coluna T.A: a versão 7 tem tipo \"INTEGER\"; o banco de dados tem tipo \"BIGINT\".\n"
              "gerador G: a versão 7 não tem; o banco de dados tem.\n"
              "índice I: a versão 7 tem (colunas \"(A)\"); o banco de dados não tem.\n");
    EXPECT_TRUE(compara(v, v, 7).empty());
}

TEST(Compara, ATableOnOneSideOnlyIsOneLineWithoutItsColumnsKeysAndTriggers) {
    Esquema v, b;
    v.objetos["tabela T"];
    v.objetos["coluna T.A"] = {{"tipo", "INTEGER"}};
    v.objetos["chave primária PK_T"] = {{"tabela", "T"}, {"colunas", "(A)"}};
    v.objetos["gatilho T_BI"] = {{"tabela", "T"}, {"código", "AS BEGIN END"}};
    b.objetos["tabela U"];
    b.objetos["coluna U.B"] = {{"tipo", "INTEGER"}};
    b.objetos["índice I_U"] = {{"tabela", "U"}, {"colunas", "(B)"}};
    EXPECT_EQ(junta(compara(v, b, 3)),
              "tabela T: a versão 3 tem; o banco de dados não tem.\n"
              "tabela U: a versão 3 não tem; o banco de dados tem.\n");
}

TEST(Compara, LongTextsAreShownWhereTheyPart) {
    Esquema v, b;
    const std::string inicio(200, 'x');
    v.objetos["gatilho G"] = {{"código", inicio + "new.a=1;end"}};
    b.objetos["gatilho G"] = {{"código", inicio + "new.a=2;end"}};
    const auto d = compara(v, b, 45);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].find("new.a=1"), std::string::npos) << d[0];
    EXPECT_NE(d[0].find("new.a=2"), std::string::npos) << d[0];
    EXPECT_LT(d[0].size(), 300u) << d[0];
}

TEST(Serializa, GivesBackTheSameSchemaWhateverTheTextsHold) {
    Esquema e;
    e.objetos["exceção E"] = {{"mensagem", "Já\tuma\\duas\nlinhas\r"}};
    e.objetos["tabela T"];
    EXPECT_EQ(desserializa(serializa(e)), e);
}

TEST(Referencia, CarriedSchemasAreWhatABuildOnTheEmbeddedEngineLeaves) {
    ASSERT_TRUE(temReferencia());
    const auto feitos = constroi({0, 20, 45});
    for (int v : {0, 20, 45}) EXPECT_EQ(junta(compara(esperado(v), feitos.at(v), v)), "") << "versão " << v;
    EXPECT_THROW(esperado(46), std::out_of_range);
}

// Version 0 is the baseline the program creates; 20 its steps applied one by
// one; 45 a whole run, which ends by saying the schema was checked.
TEST(Conferencia, DatabasesMadeByTheToolAreExactlyTheirVersionsSchema) {
    EXPECT_EQ(junta(diferencas(testdb::freshBaselineCopy("cf0"), 0)), "");

    testdb::Harness h20("cf20");
    h20.applyThrough(20);
    h20.dm.fechaPrincipal();
    h20.dm.fechaSenhas();
    EXPECT_EQ(junta(diferencas(h20.dbPath, 20)), "");

    testdb::Harness h45("cf45");
    h45.conv.btnExecClick();
    EXPECT_FALSE(h45.conv.excecoes) << junta(*h45.conv.excecoes);
    EXPECT_NE(std::find(h45.ui.statuses.begin(), h45.ui.statuses.end(), esquemaConferido()), h45.ui.statuses.end());
    EXPECT_EQ(junta(diferencas(h45.dbPath, 45)), "");
    std::ifstream log(h45.dir + "ToRv.log");
    const std::string texto((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(texto.find("esquema antes do primeiro passo: exatamente o da versão 0"), std::string::npos) << texto;
    EXPECT_NE(texto.find(esquemaConferido()), std::string::npos) << texto;
    EXPECT_NE(texto.find("validadas pelo Firebird: nenhum erro"), std::string::npos) << texto;
}

// A version-45 database made by the tool, once for the cases below.
const std::string& versao45() {
    static const std::string arquivo = [] {
        testdb::Harness h("cfbase45");
        h.conv.btnExecClick();
        return h.dbPath;
    }();
    return arquivo;
}

struct Injecao {
    const char* nome;
    std::vector<std::string> sql;
    std::string linha;  // how one of the differences starts
};

const Injecao kInjecoes[] = {

    {"coluna_acrescentada",
     {"ALTER TABLE OP_PARAM ADD EXTRA_X INTEGER"},
     "coluna OP_PARAM.EXTRA_X: a versão 45 não tem; o banco de dados tem (nulo \"aceita nulo\", tipo "
     "\"INTEGER\")."},
    {"tipo_alargado",
     {"ALTER TABLE ATEND_FUNCIONARIO ALTER FUNCAO TYPE VARCHAR(60)"},
     "coluna ATEND_FUNCIONARIO.FUNCAO: a versão 45 tem tipo \"VARCHAR(30) CHARACTER SET ISO8859_1\"; "
     "o banco de dados tem tipo \"VARCHAR(60) CHARACTER SET ISO8859_1\"."},
    {"nulidade",
     {"ALTER TABLE ATEND_FUNCIONARIO ALTER FUNCAO SET NOT NULL"},
     "coluna ATEND_FUNCIONARIO.FUNCAO: a versão 45 tem nulo \"aceita nulo\"; o banco de dados tem nulo "
     "\"NOT NULL\"."},
    {"padrao_de_coluna",
     {"ALTER TABLE ATEND_FUNCIONARIO ALTER FUNCAO SET DEFAULT 'X'"},
     "coluna ATEND_FUNCIONARIO.FUNCAO: a versão 45 não tem padrão; o banco de dados tem padrão \"'X'\"."},
    {"chave_estrangeira_apagada",
     {"ALTER TABLE OP_ACESSORIOS DROP CONSTRAINT FK_OP_ACESSORIOS_ITEM"},
     "chave estrangeira FK_OP_ACESSORIOS_ITEM: a versão 45 tem ("},
    {"chave_unica_acrescentada",
     {"ALTER TABLE OP_PARAM ADD CONSTRAINT UNQ_EXTRA UNIQUE (VER_CV)"},
     "chave única UNQ_EXTRA: a versão 45 não tem"},
    {"verificacao_acrescentada",
     {"ALTER TABLE OP_PARAM ADD CONSTRAINT CK_EXTRA CHECK (VER_CV >= 0)"},
     "verificação CK_EXTRA: a versão 45 não tem; o banco de dados tem (condição \"CHECK(VER_CV>=0)\""},
    {"verificacao_sem_nome",
     {"ALTER TABLE OP_PARAM ADD CHECK (VER_CV < 1000)"},
     "verificação de OP_PARAM CHECK(VER_CV<1000): a versão 45 não tem"},
    {"indice_apagado", {"DROP INDEX CFLANC_000001"}, "índice CFLANC_000001: a versão 45 tem ("},
    {"indice_inativo",
     {"ALTER INDEX CFLANC_000001 INACTIVE"},
     "índice CFLANC_000001: a versão 45 tem ativo \"sim\"; o banco de dados tem ativo \"não\"."},
    {"indice_acrescentado",
     {"CREATE DESCENDING INDEX IDX_EXTRA ON OP_PARAM (VER_CV)"},
     "índice IDX_EXTRA: a versão 45 não tem; o banco de dados tem (ativo \"sim\", colunas \"(VER_CV)\", "
     "ordem \"descendente\", tabela \"OP_PARAM\", único \"não\")."},
    {"corpo_de_gatilho",
     {"ALTER TRIGGER OP_ACESSORIOS_BI AS BEGIN END"},
     "gatilho OP_ACESSORIOS_BI: a versão 45 tem código \"AS begin if(new.cod_aces"},
    {"gatilho_inativo",
     {"ALTER TRIGGER OP_ACESSORIOS_BI INACTIVE POSITION 5"},
     "gatilho OP_ACESSORIOS_BI: a versão 45 tem ativo \"sim\"; o banco de dados tem ativo \"não\"."},
    {"posicao_de_gatilho",
     {"ALTER TRIGGER OP_ACESSORIOS_BI POSITION 5"},
     "gatilho OP_ACESSORIOS_BI: a versão 45 tem posição \"0\"; o banco de dados tem posição \"5\"."},
    {"corpo_de_procedimento",
     {"ALTER PROCEDURE ATUALIZA_MOVIM AS BEGIN EXIT; END"},
     "procedimento ATUALIZA_MOVIM: a versão 45 tem código \"begin/*single-item"},
    {"parametro_de_procedimento",
     {"ALTER PROCEDURE ATUALIZA_MOVIM (X INTEGER) AS BEGIN EXIT; END"},
     "procedimento ATUALIZA_MOVIM: a versão 45 tem entrada \"()\"; o banco de dados tem entrada \"(X "
     "INTEGER)\"."},
    {"tabela_acrescentada",
     {"CREATE TABLE EXTRA_T (A INTEGER)"},
     "tabela EXTRA_T: a versão 45 não tem; o banco de dados tem."},
    {"visao_apagada",
     {"DROP VIEW VW_CUSTO_MATERIAL_POR_ITEM"},
     "visão VW_CUSTO_MATERIAL_POR_ITEM: a versão 45 tem (consulta"},
    {"dominio_alterado",
     {"ALTER DOMAIN ALIQ SET DEFAULT 1.00"},
     "domínio ALIQ: a versão 45 tem padrão \"0.00\"; o banco de dados tem padrão \"1.00\"."},
    {"gerador_apagado",
     {"DROP TRIGGER OP_ACESSORIOS_BI", "DROP SEQUENCE GEN_OP_ACESSORIOS_ID"},
     "gerador GEN_OP_ACESSORIOS_ID: a versão 45 tem; o banco de dados não tem."},
    {"excecao_alterada",
     {"ALTER EXCEPTION DUPLICNOSSNUM 'Outra mensagem'"},
     "exceção DUPLICNOSSNUM: a versão 45 tem mensagem \"Nosso Numero duplicado na Tabela\"; o banco de "
     "dados tem mensagem \"Outra mensagem\"."},
};

// One change of each kind of object on a copy of a version-45 database: each
// found and named.
TEST(Conferencia, OneInjectedDifferenceOfEachKindIsFoundAndNamed) {
    for (const auto& c : kInjecoes) {
        SCOPED_TRACE(c.nome);
        const std::string banco = testdb::copiaDe(versao45(), std::string("cfinj_") + c.nome);
        {
            fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
            for (const auto& s : c.sql) db.execute(s);
        }
        const auto d = diferencas(banco, 45);
        EXPECT_TRUE(algumaComeca(d, c.linha)) << "esperada: " << c.linha << "\nachadas:\n" << junta(d);
        fs::remove(banco);
    }
}

// The same trigger given back with other blanks and line ends is no difference.
TEST(Conferencia, BlanksAndLineEndsInASourceAreNotDrift) {
    const std::string banco = testdb::copiaDe(versao45(), "cfbrancos");
    {
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
        std::string fonte =
            *db.query("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'OP_ACESSORIOS_BI'")
                 .rows.at(0)
                 .at(0);
        std::string outra;
        for (char c : fonte) outra += c == ' ' ? std::string(" \r\n\t  ") : std::string(1, c);
        ASSERT_NE(outra, fonte);
        db.execute("ALTER TRIGGER OP_ACESSORIOS_BI\r\n" + outra + "\n\n");
        const std::string gravada =
            *db.query("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'OP_ACESSORIOS_BI'")
                 .rows.at(0)
                 .at(0);
        ASSERT_NE(gravada, fonte);  // the catalogue holds the new text
    }
    EXPECT_EQ(junta(diferencas(banco, 45)), "");
}

// A version-20 database given an index by hand on a table no step touches:
// the run names it before the first step, goes on, and ends with it among
// the end state's differences, each an alert.
TEST(Conferencia, DriftIsListedBeforeTheFirstStepAndItsEndStateDifferencesAreAlerts) {
    testdb::Harness h("cfderiva");
    h.applyThrough(20);
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    {
        fb::Attachment db = h.attach();
        db.execute("UPDATE OP_PARAM SET VER_CV = 20");
        db.execute("CREATE INDEX IDX_DERIVA ON AGENDA (COD_AGEN)");
    }
    h.conv.btnExecClick();
    ASSERT_FALSE(h.conv.cancelamento());
    std::string perguntas;
    for (const auto& p : h.ui.perguntas) perguntas += p.texto + "\n";
    EXPECT_NE(perguntas.find("O banco de dados difere do esquema da versão 20 (1 diferença):\r  índice IDX_DERIVA: a "
                             "versão 20 não tem; o banco de dados tem"),
              std::string::npos)
        << perguntas;
    ASSERT_TRUE(h.conv.excecoes);
    const auto& a = *h.conv.excecoes;
    ASSERT_EQ(a.size(), 3u) << junta(a);
    EXPECT_EQ(a[1].rfind("índice IDX_DERIVA: a versão 45 não tem; o banco de dados tem (", 0), 0u) << a[1];
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    std::ifstream log(h.dir + "ToRv.log");
    const std::string texto((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(texto.find("esquema antes do primeiro passo: 1 diferença do esquema da versão 20:"), std::string::npos)
        << texto;
    EXPECT_NE(texto.find("esquema no fim: 1 diferença do esquema da versão 45, cada uma um alerta"), std::string::npos)
        << texto;
    EXPECT_NE(texto.find("alerta:\n    Ver. Atualizada: 45\n    índice IDX_DERIVA: a versão 45 não tem"),
              std::string::npos)
        << texto;
}

// Spoils the first record slot of a data page of a user table holding rows:
// the engine's validation reports the page.
void estragaPagina(const std::string& arquivo) {
    std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(f)), {});
    const auto u16 = [&](std::size_t o) {
        return static_cast<unsigned>(static_cast<unsigned char>(d[o])) |
               static_cast<unsigned>(static_cast<unsigned char>(d[o + 1])) << 8;
    };
    const std::size_t tam = u16(16);
    for (std::size_t o = 0; o + tam <= d.size(); o += tam) {
        if (d[o] != 5 || u16(o + 20) < 128 || u16(o + 22) == 0) continue;  // data page, user table, rows
        const char ruim[] = {static_cast<char>((tam - 4) & 0xFF), static_cast<char>((tam - 4) >> 8), 100, 0};
        f.seekp(static_cast<std::streamoff>(o + 24));
        f.write(ruim, sizeof ruim);
        return;
    }
    FAIL() << "no data page with rows in " << arquivo;
}

// A copy whose pages fail the engine's validation never takes production's
// place: production stays as it was and in use; the copy and the report are
// kept, and the message says where.
TEST(Conferencia, ACopyWhosePagesFailValidationIsNotExchanged) {
    testdb::Harness h("cfestraga");
    const std::string copia = engine::troca::nomeCopia(h.dbPath);
    h.ui.aoStatus = [&](const std::string& t) {
        if (t == "Validando as páginas da cópia…") estragaPagina(copia);
    };
    const auto antes = fs::file_size(h.dbPath);
    std::string erro;
    try {
        h.conv.btnExecClick();
    } catch (const std::exception& e) {
        erro = e.what();
    }
    ASSERT_NE(erro.find("A validação do Firebird achou erros nas páginas da cópia convertida: ela não foi posta no "
                        "lugar de " +
                        h.dbPath + ", que volta ao uso como estava; a cópia ficou em "),
              std::string::npos)
        << erro;
    EXPECT_NE(erro.find("Error: Data page"), std::string::npos) << erro;
    // Production: as it was, in use.
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV").value_or("0"), "0");
    EXPECT_EQ(fs::file_size(h.dbPath), antes);
    EXPECT_FALSE(fs::exists(copia));
    // The copy and its report, where the message says.
    const auto inicio = erro.find("a cópia ficou em ") + std::string("a cópia ficou em ").size();
    const std::string guardada = erro.substr(inicio, erro.find(" e o relatório", inicio) - inicio);
    EXPECT_TRUE(fs::exists(guardada)) << guardada;
    std::ifstream rel(guardada + ".validacao.txt");
    const std::string relatorio((std::istreambuf_iterator<char>(rel)), {});
    EXPECT_NE(relatorio.find("ERRORS found"), std::string::npos) << relatorio;
    EXPECT_NE(erro.find(guardada + ".validacao.txt"), std::string::npos) << erro;
}

}  // namespace
