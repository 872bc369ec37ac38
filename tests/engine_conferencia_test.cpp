// The schema check: how source texts and schemas compare (as Firebird reads
// them, and line by line), the schemas the program carries against a fresh
// build, databases made by the tool at versions 0, 20 and 45 (and by another
// owner), one injected difference per kind of object, privileges, generators
// behind their keys, and the checks a run makes before its first step, after
// its last and on its copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "baseline/criacao.h"
#include "engine/conferencia/construcao.h"
#include "engine/conferencia/diferenca_linhas.h"
#include "engine/conferencia/esquema.h"
#include "engine/conferencia/geradores.h"
#include "engine/conferencia/pontos.h"
#include "engine/conferencia/referencia.h"
#include "engine/modos/troca.h"
#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
using namespace engine::conferencia;

namespace {

// Joins the lines with a newline after each one, so {"a", "b"} gives "a\nb\n" and an empty list
// gives "". Comparing the result with "" prints every difference at once when a check fails.
std::string junta(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += l + "\n";
    return s;
}

// The differences of a database (through the server) from a version's schema.
std::vector<std::string> diferencas(const std::string& banco, int versao) {
    fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
    // The version's schema is passed first and the database's second, which is the order the lines
    // read in: "a versão N tem …; o banco de dados tem …". The attachment closes when the function
    // returns.
    return compara(esperado(versao), le(db), versao);
}

// Reports whether any line starts with inicio. rfind(inicio, 0) can only match at position 0, so
// it is a prefix test. An empty list gives false.
bool algumaComeca(const std::vector<std::string>& linhas, const std::string& inicio) {
    for (const auto& l : linhas)
        if (l.rfind(inicio, 0) == 0) return true;
    return false;
}

// normalizaFonte is checked only by comparing two of its outputs, never against a fixed text.
// Blanks around symbols vanish ("a  +\tb" equals "a+b"). A blank between two word characters still
// separates them ("ab" differs from "a b"). Blanks inside a quoted literal or quoted identifier
// are kept.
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
    // The flag must match whether both outputs are equal. On failure the message shows both
    // inputs, separated by " | ".
    for (const auto& c : casos) EXPECT_EQ(normalizaFonte(c.a) == normalizaFonte(c.b), c.iguais) << c.a << " | " << c.b;
}

// Firebird reads unquoted identifiers and keywords in upper case; literals,
// quoted identifiers and comments keep theirs.
TEST(FormaLida, SourcesCompareAsFirebirdReadsThem) {
    struct Caso {
        const char *a, *b;
        bool iguais;
    } casos[] = {
        {"AS begin if (new.cod is null) then new.cod = gen_id(gen_x, 1); end",
         "AS BEGIN IF (NEW.COD IS NULL) THEN NEW.COD = GEN_ID(GEN_X, 1); END", true},
        {"AS\r\nbegin\n  New.A = 1;\nEnd", "as begin new.a=1; end", true},
        {"select 'abc' from t", "SELECT 'abc' FROM T", true},
        {"select 'abc' from t", "select 'ABC' from t", false},      // a literal's case
        {"select \"Col\" from t", "select \"COL\" from t", false},  // a quoted identifier's case
        {"select \"Col\" from t", "SELECT \"Col\" FROM T", true},
        {"if (a < b) then", "if (a <= b) then", false},  // a changed operator
        {"if (a <> b) then", "if (a != b) then", false},
        {"new.a = 'it''s' || b", "NEW.A = 'it''s' || B", true},  // doubled quotes stay in the literal
        {"new.a = 'it''s' || b", "new.a = 'IT''S' || b", false},
        {"/* Saldo */ new.a = 1", "/* SALDO */ NEW.A = 1", false},  // comments are kept as text
        {"/* Saldo */ new.a = 1", "/*  Saldo */ NEW.A = 1;", false},
        {"/* Saldo */ new.a = 1", "/* Saldo */\nNEW.A = 1", true},
        {"-- don't\nnew.a = 1", "-- don't\nNEW.A = 1", true},  // a quote in a comment opens nothing
        {"-- fim\nnew.a = 1", "-- fim new.a = 1", false},      // the code after a line comment
        {"new.a = q'{Ab}'", "NEW.A = Q'{Ab}'", true},          // q'...' literals
        {"new.a = q'{Ab}'", "new.a = q'{AB}'", false},
        {"select ab from t", "select a b from t", false},
    };
    // Each case is checked twice: once through mesmaFonte, and once for the length of formaLida's
    // text.
    for (const auto& c : casos) {
        EXPECT_EQ(mesmaFonte(c.a, c.b), c.iguais) << c.a << " | " << c.b;
        // formaLida must give a text exactly as long as normalizaFonte's. So the reading form only
        // changes the case of letters on top of normalizing, and never adds or drops characters.
        EXPECT_EQ(formaLida(c.a).size(), normalizaFonte(c.a).size()) << c.a;
    }
}

// The edit script is a shortest one (against the longest common subsequence
// counted apart) and turns one text into the other.
TEST(DiferencaLinhas, TheEditScriptIsShortestAndRebuildsTheOtherText) {
    // The fixed seed makes the 300 random pairs the same on every run, so a failing case number
    // can be reproduced.
    std::mt19937 gerador(39);
    const LinhasIguais igual = [](const std::string& x, const std::string& y) { return x == y; };
    for (int caso = 0; caso < 300; ++caso) {
        // Lengths run from 0 to 12 and lines come from only four letters. This makes repeated
        // lines common and includes empty texts on either side.
        std::uniform_int_distribution<int> tam(0, 12), letra(0, 3);
        std::vector<std::string> a(static_cast<std::size_t>(tam(gerador))), b(static_cast<std::size_t>(tam(gerador)));
        for (auto& l : a) l = std::string(1, static_cast<char>('a' + letra(gerador)));
        for (auto& l : b) l = std::string(1, static_cast<char>('a' + letra(gerador)));
        // lcs[i][j] is the length of the longest common subsequence of a[i..] and b[j..]. It is
        // filled from the back. The extra row and column stay 0 for the empty suffixes.
        std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
        // The loops count down with i-- > 0. The test is made before the decrement, so the
        // unsigned index goes from size−1 down to 0 without wrapping.
        for (std::size_t i = a.size(); i-- > 0;)
            for (std::size_t j = b.size(); j-- > 0;)
                lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        // Each entry's tipo is ' ' for a line both texts keep, '-' for a line only a has, and '+'
        // for a line only b has. x.a and x.b index into a and b.
        const auto e = edicoes(a, b, igual);
        std::size_t mudancas = 0;
        std::vector<std::string> refeita, antiga;
        // Replaying the script rebuilds both texts. Kept and added entries yield b's lines, and
        // kept and removed entries yield a's lines. at() turns a bad index into an exception
        // instead of a silent read.
        for (const auto& x : e) {
            if (x.tipo != ' ') ++mudancas;
            if (x.tipo != '-') refeita.push_back(b.at(x.b));
            if (x.tipo != '+') antiga.push_back(a.at(x.a));
            if (x.tipo == ' ') {
                EXPECT_EQ(a.at(x.a), b.at(x.b));
            }
        }
        // A shortest script keeps every line of a longest common subsequence and changes the rest:
        // |a| + |b| − 2·LCS. For example, a = "ab" and b = "ba" have LCS 1, so 2 changes.
        EXPECT_EQ(mudancas, a.size() + b.size() - 2 * lcs[0][0]) << caso;
        EXPECT_EQ(refeita, b) << caso;
        EXPECT_EQ(antiga, a) << caso;
    }
}

TEST(DiferencaLinhas, TwoChangesFarApartAreTwoHunksWithTheirContext) {
    std::vector<std::string> a;
    for (int i = 1; i <= 20; ++i) a.push_back("l" + std::to_string(i));
    auto b = a;
    b[1] = "L2";              // changed
    b.erase(b.begin() + 16);  // l17 gone
    b.push_back("l21");       // added at the end
    const LinhasIguais igual = [](const std::string& x, const std::string& y) { return x == y; };
    EXPECT_EQ(diffUnificado(a, b, igual, "a versão 45", "o banco de dados"),
              "--- a versão 45\n+++ o banco de dados\n"
              "@@ -1,5 +1,5 @@\n l1\n-l2\n+L2\n l3\n l4\n l5\n"
              "@@ -14,7 +14,7 @@\n l14\n l15\n l16\n-l17\n l18\n l19\n l20\n+l21\n");
    // Equal texts give nothing at all, not even the two header lines.
    EXPECT_EQ(diffUnificado(a, a, igual, "x", "y"), "");
    // An empty old side is written as range 0,0, and the single added line as +1,1.
    EXPECT_EQ(diffUnificado({}, {"novo"}, igual, "x", "y"), "--- x\n+++ y\n@@ -0,0 +1,1 @@\n+novo\n");
}

TEST(Compara, EachLineNamesTheObjectWhatTheVersionHasAndWhatTheDatabaseHas) {
    Esquema v, b;
    // Indexing the map creates the object with no attributes, the same as an object that has no
    // details.
    v.objetos["tabela T"];
    v.objetos["coluna T.A"] = {{"tipo", "INTEGER"}, {"nulo", "NOT NULL"}};
    v.objetos["índice I"] = {{"colunas", "(A)"}};
    b.objetos["tabela T"];
    b.objetos["coluna T.A"] = {{"tipo", "BIGINT"}, {"nulo", "NOT NULL"}, {"padrão", "0"}};
    b.objetos["gerador G"];
    // Per object, an attribute missing on one side is written "não tem <attribute>". An object
    // missing on one side is written "não tem" or "tem", with its attributes in parentheses if it
    // has any. The expected order follows the keys' byte order: within T.A "padrão" comes before
    // "tipo", and "índice", whose "í" is a multi-byte UTF-8 character, comes after the ASCII-led
    // names.
    EXPECT_EQ(junta(compara(v, b, 7)),
              "coluna T.A: a versão 7 não tem padrão; o banco de dados tem padrão \"0\".\n"
              "coluna T.A: a versão 7 tem tipo \"INTEGER\"; o banco de dados tem tipo \"BIGINT\".\n"
              "gerador G: a versão 7 não tem; o banco de dados tem.\n"
              "índice I: a versão 7 tem (colunas \"(A)\"); o banco de dados não tem.\n");
    // A schema compared with itself gives no lines.
    EXPECT_TRUE(compara(v, v, 7).empty());
}

// T's column, primary key and trigger, and U's column and index, produce no lines of their own.
// Only the two table lines are expected.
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

// Both codes share a 200-character prefix and part only at "1" versus "2". The single line must
// show both sides' differing text and stay under 300 characters, so the message cannot quote the
// whole codes.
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

// A source differing only in case outside literals is no difference; one
// that differs is one short line, and its whole difference shows every place.
TEST(Compara, SourcesDifferAsFirebirdReadsThemAndTheirWholeDifferenceShowsEachPlace) {
    // The body is 35 lines: AS, begin, the if, 30 assignments with a 'Texto' literal, the gen_id
    // line, and end.
    Esquema v, b, c;
    std::string corpo = "AS\nbegin\n  if (new.a is null) then\n";
    for (int i = 0; i < 30; ++i) corpo += "    x" + std::to_string(i) + " = 'Texto';\n";
    corpo += "  new.a = gen_id(g, 1);\nend";
    v.objetos["gatilho G"] = {{"código", corpo}, {"tabela", "T"}};
    std::string maiusculo;
    // Upper-casing everything also changes the literals. The loop below then restores each 'TEXTO'
    // to 'Texto', so textoIgual differs from corpo only in case outside literals.
    for (char ch : corpo) maiusculo += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string textoIgual = maiusculo;
    for (std::size_t p = 0; (p = textoIgual.find("'TEXTO'", p)) != std::string::npos;)
        textoIgual.replace(p, 7, "'Texto'");
    b.objetos["gatilho G"] = {{"código", textoIgual}, {"tabela", "T"}};
    // Upper case outside literals is how Firebird reads the code anyway, so no difference is
    // expected.
    EXPECT_EQ(junta(compara(v, b, 45)), "");
    b.objetos["gatilho G"]["código"] = maiusculo;  // the literals' case is a difference
    EXPECT_EQ(compara(v, b, 45).size(), 1u);

    std::string mudado = corpo;
    mudado.replace(mudado.find("is null"), 7, "is not null");
    mudado.replace(mudado.find("gen_id(g, 1)"), 12, "gen_id(g, 2)");
    c.objetos["gatilho G"] = {{"código", mudado}, {"tabela", "T"}};
    const auto d = compara(v, c, 45);
    ASSERT_EQ(d.size(), 1u) << junta(d);
    EXPECT_LT(d[0].size(), 300u) << d[0];
    // fontesDiferentes gives one whole unified diff per differing source, headed by the object and
    // attribute.
    const auto f = fontesDiferentes(v, c, 45);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].rfind("gatilho G, código:\n--- a versão 45\n+++ o banco de dados\n@@ -1,6 +1,6 @@\n", 0), 0u)
        << f[0];
    for (const char* l : {"\n-  if (new.a is null) then\n", "\n+  if (new.a is not null) then\n",
                          "\n-  new.a = gen_id(g, 1);\n", "\n+  new.a = gen_id(g, 2);\n"})
        EXPECT_NE(f[0].find(l), std::string::npos) << l << "\n" << f[0];
}

// The generators a version's triggers fill key columns with, read from its
// schema: 45's include the tyre's.
TEST(Geradores, TheVersionsTriggersNameTheGeneratorsBehindTheirKeys) {
    Esquema v;
    // T_BI fills ID, the column of T's primary key, from gen_t. It also fills nome from gen_nome,
    // but nome is no key column, so that generator must not appear.
    v.objetos["chave primária PK_T"] = {{"tabela", "T"}, {"colunas", "(ID)"}};
    v.objetos["chave primária de U"] = {{"tabela", "U"}, {"colunas", "(ID, OUTRO)"}};
    v.objetos["gatilho T_BI"] = {{"tabela", "T"},
                                 {"tipo", "BEFORE INSERT"},
                                 {"ativo", "sim"},
                                 {"código",
                                  "AS begin if (new.id is null) then new.id = gen_id(gen_t, 1);\n"
                                  "new.nome = gen_id(gen_nome, 1); end"}};
    // NEXT VALUE FOR counts like gen_id, and a column that is one of several in the key still
    // counts. This object's name leaves the last field of the expected entry empty.
    v.objetos["gatilho U_BI"] = {{"tabela", "U"},
                                 {"tipo", "BEFORE INSERT"},
                                 {"ativo", "sim"},
                                 {"código", "AS begin NEW.ID = NEXT VALUE FOR GEN_U; end"}};
    // W's column is in a unique key, not a primary key. The after-insert trigger T_AI and the
    // inactive V_BI also fill keys. None of these appear among the two results.
    v.objetos["chave única UNQ_W"] = {{"tabela", "W"}, {"colunas", "(SR)"}};
    v.objetos["gatilho W_BI"] = {{"tabela", "W"},
                                 {"tipo", "BEFORE INSERT"},
                                 {"ativo", "sim"},
                                 {"código", "AS begin new.sr = gen_id(gen_w, 1); end"}};
    v.objetos["gatilho T_AI"] = {{"tabela", "T"},
                                 {"tipo", "AFTER INSERT"},
                                 {"ativo", "sim"},
                                 {"código", "AS begin insert into w (item, sr) values (new.id, new.id); end"}};
    v.objetos["gatilho V_BI"] = {{"tabela", "T"},
                                 {"tipo", "BEFORE INSERT"},
                                 {"ativo", "não"},
                                 {"código", "AS begin new.id = gen_id(gen_inativo, 1); end"}};
    const auto g = geradoresDeChave(v);
    ASSERT_EQ(g.size(), 2u);
    // Generator names come out upper case (gen_t gives GEN_T), and T's entry comes before U's.
    EXPECT_EQ(g[0], (GeradorDeChave{"GEN_T", "T", "ID", "T_BI", 1, "chave primária PK_T"}));
    EXPECT_EQ(g[1], (GeradorDeChave{"GEN_U", "U", "ID", "U_BI", 1, ""}));

    bool pneu = false;
    // The same reading applied to version 45's carried schema must find the generator of the
    // OP_CADPNEU table's COD_PNEU key.
    for (const auto& x : geradoresDeChave(esperado(45)))
        pneu = pneu || (x.gerador == "GEN_OP_CADPNEU_ID" && x.tabela == "OP_CADPNEU" && x.coluna == "COD_PNEU");
    EXPECT_TRUE(pneu);
}

TEST(Serializa, GivesBackTheSameSchemaWhateverTheTextsHold) {
    Esquema e;
    // Tab, backslash, newline, carriage return and non-ASCII text are all in one value, and the
    // object with no attributes must also survive the round trip.
    e.objetos["exceção E"] = {{"mensagem", "Já\tuma\\duas\nlinhas\r"}};
    e.objetos["tabela T"];
    EXPECT_EQ(desserializa(serializa(e)), e);
}

TEST(Referencia, CarriedSchemasAreWhatABuildOnTheEmbeddedEngineLeaves) {
    // The carried schemas must be present before they can be compared with a fresh build.
    ASSERT_TRUE(temReferencia());
    // constroi builds versions 0, 20 and 45 anew and gives one schema per version, looked up with
    // at().
    const auto feitos = constroi({0, 20, 45});
    for (int v : {0, 20, 45}) EXPECT_EQ(junta(compara(esperado(v), feitos.at(v), v)), "") << "versão " << v;
    // Asking for a version the program does not carry throws std::out_of_range.
    EXPECT_THROW(esperado(46), std::out_of_range);
}

// Version 0 is the baseline the program creates; 20 its steps applied one by
// one; 45 a whole run, which ends by saying the schema was checked.
TEST(Conferencia, DatabasesMadeByTheToolAreExactlyTheirVersionsSchema) {
    // freshBaselineCopy supplies the database the program creates at version 0.
    EXPECT_EQ(junta(diferencas(testdb::freshBaselineCopy("cf0"), 0)), "");

    testdb::Harness h20("cf20");
    // Steps up to 20 are applied one by one. fechaPrincipal and fechaSenhas are called on the
    // harness's dm before the schema is read through the server.
    h20.applyThrough(20);
    h20.dm.fechaPrincipal();
    h20.dm.fechaSenhas();
    EXPECT_EQ(junta(diferencas(h20.dbPath, 20)), "");

    testdb::Harness h45("cf45");
    // A whole run. excecoes holds its alert lines when there are any, and printing them on failure
    // shows what went wrong.
    h45.conv.btnExecClick();
    EXPECT_FALSE(h45.conv.excecoes) << junta(*h45.conv.excecoes);
    // The run must have shown the status esquemaConferido() among its statuses.
    EXPECT_NE(std::find(h45.ui.statuses.begin(), h45.ui.statuses.end(), esquemaConferido()), h45.ui.statuses.end());
    EXPECT_EQ(junta(diferencas(h45.dbPath, 45)), "");
    // The run's log is read whole. The three phrases below are the checks made before the first
    // step, at the end, and by Firebird's validation.
    std::ifstream log(h45.dir + "ToRv.log");
    const std::string texto((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(texto.find("esquema antes do primeiro passo: exatamente o da versão 0"), std::string::npos) << texto;
    EXPECT_NE(texto.find(esquemaConferido()), std::string::npos) << texto;
    EXPECT_NE(texto.find("validadas pelo Firebird: nenhum erro"), std::string::npos) << texto;
}

// A version-45 database made by the tool, once for the cases below.
const std::string& versao45() {
    // The static local is built on the first call only. Every later case reuses the same
    // version-45 file and works on copies of it, so one full run serves them all.
    static const std::string arquivo = [] {
        testdb::Harness h("cfbase45");
        h.conv.btnExecClick();
        // The path is returned by value, so the string outlives the harness h.
        return h.dbPath;
    }();
    return arquivo;
}

// nome labels the case in traces and names its copy. The sql statements run in order. linha only
// has to begin one of the differences found.
struct Injecao {
    const char* nome;
    std::vector<std::string> sql;
    std::string linha;  // how one of the differences starts
};

// Each entry changes one kind of object. Some expected lines are whole, others only prefixes where
// the rest is long. In gerador_apagado the trigger is dropped first because Firebird records the
// trigger's dependency on the sequence and refuses to drop a sequence still in use.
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
    {"privilegios_do_dono_revogados",
     {"REVOKE ALL ON OP_AUTOCLAVE FROM SYSDBA"},
     "privilégios do dono sobre a tabela OP_AUTOCLAVE: a versão 45 tem (pode conceder \"SELECT, INSERT, UPDATE, "
     "DELETE, REFERENCES\", privilégios \"SELECT, INSERT, UPDATE, DELETE, REFERENCES\", tabela \"OP_AUTOCLAVE\"); o "
     "banco de dados não tem."},
    {"um_privilegio_do_dono_revogado",
     {"REVOKE DELETE ON OP_AUTOCLAVE FROM SYSDBA"},
     "privilégios do dono sobre a tabela OP_AUTOCLAVE: a versão 45 tem privilégios \"SELECT, INSERT, UPDATE, DELETE, "
     "REFERENCES\"; o banco de dados tem privilégios \"SELECT, INSERT, UPDATE, REFERENCES\"."},
    {"concessao_a_public",
     {"GRANT SELECT ON OP_AUTOCLAVE TO PUBLIC"},
     "privilégios de PUBLIC sobre a tabela OP_AUTOCLAVE: a versão 45 não tem; o banco de dados tem (privilégios "
     "\"SELECT\", tabela \"OP_AUTOCLAVE\")."},
    {"concessao_a_usuario",
     {"GRANT UPDATE (DESC_AUTOCLAVE) ON OP_AUTOCLAVE TO JOAO WITH GRANT OPTION"},
     "privilégios do usuário JOAO sobre a tabela OP_AUTOCLAVE: a versão 45 não tem; o banco de dados tem (pode "
     "conceder \"UPDATE (DESC_AUTOCLAVE)\", privilégios \"UPDATE (DESC_AUTOCLAVE)\", tabela \"OP_AUTOCLAVE\")."},
    {"execucao_a_public",
     {"GRANT EXECUTE ON PROCEDURE ATUALIZA_MOVIM TO PUBLIC"},
     "privilégios de PUBLIC sobre o procedimento ATUALIZA_MOVIM: a versão 45 não tem; o banco de dados tem "
     "(privilégios \"EXECUTE\")."},
    {"concessao_a_gatilho",
     {"GRANT SELECT ON VW_CUSTO_MATERIAL_POR_ITEM TO TRIGGER OP_AUTOCLAVE_BI"},
     "privilégios do gatilho OP_AUTOCLAVE_BI sobre a visão VW_CUSTO_MATERIAL_POR_ITEM: a versão 45 não tem"},
    {"excecao_alterada",
     {"ALTER EXCEPTION DUPLICNOSSNUM 'Outra mensagem'"},
     "exceção DUPLICNOSSNUM: a versão 45 tem mensagem \"Nosso Numero duplicado na Tabela\"; o banco de "
     "dados tem mensagem \"Outra mensagem\"."},
};

// One change of each kind of object on a copy of a version-45 database: each
// found and named.
TEST(Conferencia, OneInjectedDifferenceOfEachKindIsFoundAndNamed) {
    // SCOPED_TRACE puts the case's name on any failure inside this iteration.
    for (const auto& c : kInjecoes) {
        SCOPED_TRACE(c.nome);
        // Each case works on a fresh copy of the shared file, so one injection never shows up in
        // another case.
        const std::string banco = testdb::copiaDe(versao45(), std::string("cfinj_") + c.nome);
        {
            fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
            // The block closes this attachment before diferencas opens its own and before the file
            // is removed.
            for (const auto& s : c.sql) db.execute(s);
        }
        const auto d = diferencas(banco, 45);
        EXPECT_TRUE(algumaComeca(d, c.linha)) << "esperada: " << c.linha << "\nachadas:\n" << junta(d);
        // Each copy is removed once its case is done.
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
        // Every space becomes " \r\n\t  ", so the source keeps its words and gains blanks and line
        // ends of every sort.
        for (char c : fonte) outra += c == ' ' ? std::string(" \r\n\t  ") : std::string(1, c);
        ASSERT_NE(outra, fonte);
        // The source starts with AS, so it can follow the trigger's name directly. Extra line ends
        // go before and after it.
        db.execute("ALTER TRIGGER OP_ACESSORIOS_BI\r\n" + outra + "\n\n");
        const std::string gravada =
            *db.query("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'OP_ACESSORIOS_BI'")
                 .rows.at(0)
                 .at(0);
        // This guards the test: if the catalogue still held the old text, the empty result below
        // would prove nothing.
        ASSERT_NE(gravada, fonte);  // the catalogue holds the new text
    }
    // The only change is blanks, so no difference is expected.
    EXPECT_EQ(junta(diferencas(banco, 45)), "");
}

// Returns the stored source of the named trigger. at(0) throws if no row matches, and the value
// read is dereferenced as it comes back.
std::string fonteDe(fb::Attachment& db, const std::string& gatilho) {
    return *db.query("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + gatilho + "'")
                .rows.at(0)
                .at(0);
}

// The key trigger of the autoclaves given back in upper case is the same code;
// two changes in it are one short line and, whole, both shown.
TEST(Conferencia, ATriggerInUpperCaseIsNoDriftAndEachChangeOfABodyIsShown) {
    const std::string banco = testdb::copiaDe(versao45(), "cfmaiusculas");
    std::string fonte;
    {
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
        fonte = fonteDe(db, "OP_AUTOCLAVE_BI");
        std::string maiuscula;
        // The whole source is upper-cased, literals and comments included. An empty result is
        // expected below, so this trigger's source must hold no lower-case letters inside literals
        // or comments.
        for (char c : fonte) maiuscula += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_NE(maiuscula, fonte);
        db.execute("ALTER TRIGGER OP_AUTOCLAVE_BI " + maiuscula);
        // The catalogue must hold the upper-case text, or the check below would prove nothing.
        ASSERT_EQ(fonteDe(db, "OP_AUTOCLAVE_BI"), maiuscula);
    }
    EXPECT_EQ(junta(diferencas(banco, 45)), "");

    // The two changes start from the original source: the null test becomes "< 0", and the
    // generator step becomes 10.
    std::string mudada = fonte;
    mudada.replace(mudada.find("is null"), 7, "< 0");
    mudada.replace(mudada.find("_id,1)"), 6, "_id,10)");
    {
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
        db.execute("ALTER TRIGGER OP_AUTOCLAVE_BI " + mudada);
    }
    fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
    // The schema is read once, and the same reading feeds both the short line and the whole diff.
    const Esquema lido = le(db);
    const auto d = compara(esperado(45), lido, 45);
    ASSERT_EQ(d.size(), 1u) << junta(d);
    // One line names the trigger's code as differing and does not quote the whole body.
    EXPECT_EQ(d[0].rfind("gatilho OP_AUTOCLAVE_BI: a versão 45 tem código \"", 0), 0u) << d[0];
    const auto f = fontesDiferentes(esperado(45), lido, 45);
    ASSERT_EQ(f.size(), 1u);
    // The whole diff shows each changed line both as it was and as it became.
    for (const char* l : {"\n-  if (new.cod_autoclave is null) then\n", "\n+  if (new.cod_autoclave < 0) then\n",
                          "\n-    new.cod_autoclave = gen_id(gen_op_autoclave_id,1);\n",
                          "\n+    new.cod_autoclave = gen_id(gen_op_autoclave_id,10);\n"})
        EXPECT_NE(f[0].find(l), std::string::npos) << l << "\n" << f[0];
}

// A database created by another user than the one the versions were built
// by: every object is that user's, with the owner's privileges, and nothing
// differs; a grant to the user who built the versions is a grant to someone
// else there. A restore by another user keeps the owners and is no drift either.
TEST(Conferencia, ADatabaseOfAnotherOwnerIsNoDrift) {
    const std::string outro = testdb::scratchDir() + "/cfdono_outro.fdb";
    fs::remove(outro);
    // The user is passed with no password.
    fb::Params e;  // embedded: the engine takes the user's name as given
    e.database = outro;
    e.user = "OUTRO";
    testdb::RecordingUi ui;
    // The baseline is created with OUTRO as the connecting user, so OUTRO owns every object.
    baseline::criaBanco(e, ui);
    {
        fb::Attachment db = fb::Attachment::open(e);
        EXPECT_EQ(db.query("SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OP_AUTOCLAVE'")
                      .rows.at(0)
                      .at(0),
                  "OUTRO");
        // The owner's privileges go with whoever owns the objects, so a database owned by OUTRO
        // matches version 0 exactly.
        EXPECT_EQ(junta(compara(esperado(0), le(db), 0)), "");
        // SYSDBA is not the owner here, so a grant to it is an extra grant to another user.
        db.execute("GRANT SELECT ON OP_AUTOCLAVE TO SYSDBA");
        EXPECT_EQ(junta(compara(esperado(0), le(db), 0)),
                  "privilégios do usuário SYSDBA sobre a tabela OP_AUTOCLAVE: a versão 0 não tem; o banco de dados "
                  "tem (privilégios \"SELECT\", tabela \"OP_AUTOCLAVE\").\n");
    }
    // Second part: a version-45 copy is backed up through the server and restored by OUTRO.
    fs::remove(outro);

    const std::string banco = testdb::copiaDe(versao45(), "cfdono");
    const auto p = testdb::serverParams(banco);
    const std::string copia = testdb::scratchDir() + "/cfdono.fbk", restaurado = testdb::scratchDir() + "/cfdono_r.fdb";
    fs::remove(copia);
    fs::remove(restaurado);
    // gbak -b reads through the server using the test's user and password.
    auto s = testdb::rodaComando("gbak -b -user " + p.user + " -password '" + p.password + "' localhost:" + banco +
                                 " " + copia);
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    // gbak -c restores embedded as OUTRO.
    s = testdb::rodaComando("gbak -c -user OUTRO " + copia + " " + restaurado);
    ASSERT_EQ(s.status, 0) << s.out << s.err;
    e.database = restaurado;
    {
        fb::Attachment db = fb::Attachment::open(e);
        EXPECT_EQ(junta(compara(esperado(45), le(db), 45)), "");
        // gbak keeps generator values across backup and restore, so the generator check also finds
        // nothing.
        EXPECT_EQ(junta(confereGeradores(db, esperado(45), le(db))), "");
    }
    fs::remove(copia);
    fs::remove(restaurado);
}

// A generator below the keys its trigger fills: named with the column, both
// values and what the next insert meets; the highest value found by index
// reads alone, whatever its size.
TEST(Conferencia, AGeneratorBelowTheKeysItFillsIsADifference) {
    const std::string banco = testdb::copiaDe(versao45(), "cfgerador");
    {
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
        // Keys are written explicitly, so the highest COD_AUTOCLAVE is 2000000000 while the
        // generator stays wherever it is set below.
        for (const char* k : {"1", "3", "1000", "2000000000"})
            db.execute(std::string("INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE, NUMPASINI, NUMPASATUAL) "
                                   "VALUES (") +
                       k + ", 'A', 0, 0)");
    }
    struct Caso {
        const char* valor;
        // An empty linha means no difference is expected for that value.
        std::string linha;  // "" none
    } casos[] = {
        {"0",
         "gerador GEN_OP_AUTOCLAVE_ID: vale 0, abaixo do maior OP_AUTOCLAVE.COD_AUTOCLAVE (2000000000), que o "
         "gatilho OP_AUTOCLAVE_BI preenche com ele; a próxima inclusão em OP_AUTOCLAVE sem COD_AUTOCLAVE receberá 1, "
         "que já existe, e falhará na chave primária PK_OP_AUTOCLAVE."},
        {"1",
         "gerador GEN_OP_AUTOCLAVE_ID: vale 1, abaixo do maior OP_AUTOCLAVE.COD_AUTOCLAVE (2000000000), que o "
         "gatilho OP_AUTOCLAVE_BI preenche com ele; a próxima inclusão em OP_AUTOCLAVE sem COD_AUTOCLAVE receberá 2, "
         "ainda livre, mas as seguintes repetirão valores que já existem até 2000000000."},
        {"1999999999", "gerador GEN_OP_AUTOCLAVE_ID: vale 1999999999, abaixo do maior"},
        {"2000000000", ""},
        {"5000000000000", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        {
            fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
            // Each value is set in an attachment of its own, closed before the check opens
            // another.
            db.execute(std::string("SET GENERATOR GEN_OP_AUTOCLAVE_ID TO ") + c.valor);
        }
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
        const auto d = confereGeradores(db, esperado(45), le(db));
        if (c.linha.empty()) {
            EXPECT_EQ(junta(d), "");
        } else {
            ASSERT_EQ(d.size(), 1u) << junta(d);
            // The line must start with the expected text. The first cases give it whole, and the
            // 1999999999 case only its start.
            EXPECT_EQ(d[0].rfind(c.linha, 0), 0u) << d[0];
        }
    }
}

// Each key column behind a generator is read through an index that leads with
// it: one index read, whatever the rows.
TEST(Conferencia, EachKeyBehindAGeneratorIsReadThroughAnIndex) {
    const std::string banco = testdb::copiaDe(versao45(), "cfplano");
    fb::Attachment db = fb::Attachment::open(testdb::serverParams(banco));
    const auto pares = geradoresDeChave(esperado(45));
    // Version 45 has at least ten generator-filled keys.
    EXPECT_GE(pares.size(), 10u);
    for (const auto& g : pares) {
        // primeiroDesde builds the query the check runs for the pair. Only its plan is asked for,
        // so nothing is read.
        const std::string sql = primeiroDesde(g, 1);
        const std::string plano = db.plan(sql);
        // In a Firebird plan, NATURAL is a full scan of the table and ORDER is a walk along an
        // index. So each query must go through an index, never row by row.
        EXPECT_EQ(plano.find("NATURAL"), std::string::npos) << sql << "\n" << plano;
        EXPECT_NE(plano.find(" ORDER "), std::string::npos) << sql << "\n" << plano;
    }
}

// A version-20 database given an index by hand on a table no step touches,
// and a scraping machine whose key was written past its generator: the run names
// both before the first step, goes on, and ends with them among the end
// state's differences, each an alert.
TEST(Conferencia, DriftIsListedBeforeTheFirstStepAndItsEndStateDifferencesAreAlerts) {
    testdb::Harness h("cfderiva");
    h.applyThrough(20);
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    {
        fb::Attachment db = h.attach();
        // VER_CV is set to 20, the version the run then compares the database with before its
        // first step, as the messages below show.
        db.execute("UPDATE OP_PARAM SET VER_CV = 20");
        db.execute("CREATE INDEX IDX_DERIVA ON AGENDA (COD_AGEN)");
        // Key 7 with the generator at 0: the next insert gets 1, which is free, then later ones
        // collide up to 7. That is the expected line below.
        db.execute("INSERT INTO OP_MAQRASPA (COD_MAQ, DESC_MAQ) VALUES (7, 'RASPADEIRA')");
        db.execute("SET GENERATOR GEN_OP_MAQRASPA_ID TO 0");
    }
    h.conv.btnExecClick();
    // The run must not be cancelled: drift found before the first step is asked about, and the run
    // goes on.
    ASSERT_FALSE(h.conv.cancelamento());
    std::string perguntas;
    // Each question's text goes on its own line.
    for (const auto& p : h.ui.perguntas) perguntas += p.texto + "\n";
    const std::string gerador =
        "gerador GEN_OP_MAQRASPA_ID: vale 0, abaixo do maior OP_MAQRASPA.COD_MAQ (7), que o gatilho OP_MAQRASPA_BI "
        "preenche com ele; a próxima inclusão em OP_MAQRASPA sem COD_MAQ receberá 1, ainda livre, mas as seguintes "
        "repetirão valores que já existem até 7.";
    // Inside a question the differences are introduced by "\r  ", and the count covers the index
    // and the generator.
    EXPECT_NE(perguntas.find("O banco de dados difere do esquema da versão 20 (2 diferenças):\r  índice IDX_DERIVA: a "
                             "versão 20 não tem; o banco de dados tem"),
              std::string::npos)
        << perguntas;
    // The generator's line appears whole, between two "\r" separators.
    EXPECT_NE(perguntas.find("\r  " + gerador + "\r"), std::string::npos) << perguntas;
    ASSERT_TRUE(h.conv.excecoes);
    const auto& a = *h.conv.excecoes;
    ASSERT_EQ(a.size(), 6u) << junta(a);
    // At the end the same index is named against version 45. Only positions 1 and 4 of the six
    // alerts are checked.
    EXPECT_EQ(a[1].rfind("índice IDX_DERIVA: a versão 45 não tem; o banco de dados tem (", 0), 0u) << a[1];
    EXPECT_EQ(a[4], gerador);
    // The run reached version 45 despite the drift.
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    std::ifstream log(h.dir + "ToRv.log");
    const std::string texto((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(texto.find("esquema antes do primeiro passo: 2 diferenças do esquema da versão 20:"), std::string::npos)
        << texto;
    EXPECT_NE(texto.find("esquema no fim: 2 diferenças do esquema da versão 45, cada uma um alerta"), std::string::npos)
        << texto;
    // In the log, each alert carries the version reached and the difference, indented.
    EXPECT_NE(texto.find("alerta:\n    Ver. Atualizada: 45\n    índice IDX_DERIVA: a versão 45 não tem"),
              std::string::npos)
        << texto;
}

// Spoils the first record slot of a data page of a user table holding rows:
// the engine's validation reports the page.
void estragaPagina(const std::string& arquivo) {
    // The whole file is read into memory to find a page, and then one spot is overwritten in place
    // through the same stream.
    std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(f)), {});
    // Reads a two-byte little-endian value at offset o.
    const auto u16 = [&](std::size_t o) {
        return static_cast<unsigned>(static_cast<unsigned char>(d[o])) |
               static_cast<unsigned>(static_cast<unsigned char>(d[o + 1])) << 8;
    };
    // The value at offset 16 of the first page is used as the page size. The loop steps through
    // whole pages only.
    const std::size_t tam = u16(16);
    for (std::size_t o = 0; o + tam <= d.size(); o += tam) {
        // Only a page whose first byte is 5, whose two-byte value at 20 is 128 or more, and whose
        // value at 22 is not zero is spoiled.
        if (d[o] != 5 || u16(o + 20) < 128 || u16(o + 22) == 0) continue;  // data page, user table, rows
        // The two little-endian values written are tam − 4 and 100. For a page size of 8192 the
        // bytes are FC 1F 64 00.
        const char ruim[] = {static_cast<char>((tam - 4) & 0xFF), static_cast<char>((tam - 4) >> 8), 100, 0};
        f.seekp(static_cast<std::streamoff>(o + 24));
        f.write(ruim, sizeof ruim);
        // Only the first matching page is spoiled.
        return;
    }
    // Reached only when no page matched, which fails the test.
    FAIL() << "no data page with rows in " << arquivo;
}

// A copy whose pages fail the engine's validation never takes production's
// place: production stays as it was and in use; the copy and the report are
// kept, and the message says where.
TEST(Conferencia, ACopyWhosePagesFailValidationIsNotExchanged) {
    testdb::Harness h("cfestraga");
    const std::string copia = engine::troca::nomeCopia(h.dbPath);
    // The copy is spoiled when the status announcing its validation appears: after the copy
    // exists, before Firebird checks its pages.
    h.ui.aoStatus = [&](const std::string& t) {
        if (t == "Validando as páginas da cópia…") estragaPagina(copia);
    };
    // The size is taken before the run, so the production file can be shown unchanged afterwards.
    const auto antes = fs::file_size(h.dbPath);
    std::string erro;
    try {
        // The run throws, and its message is kept to check what it says.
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
    // No copy is left under the copy's usual name; it is kept where the message says.
    EXPECT_FALSE(fs::exists(copia));
    // The copy and its report, where the message says.
    const auto inicio = erro.find("a cópia ficou em ") + std::string("a cópia ficou em ").size();
    const std::string guardada = erro.substr(inicio, erro.find(" e o relatório", inicio) - inicio);
    EXPECT_TRUE(fs::exists(guardada)) << guardada;
    // The validation report sits next to the kept copy, with ".validacao.txt" appended to its
    // path.
    std::ifstream rel(guardada + ".validacao.txt");
    const std::string relatorio((std::istreambuf_iterator<char>(rel)), {});
    // The report holds Firebird's "ERRORS found" text, and the message names the report's path.
    EXPECT_NE(relatorio.find("ERRORS found"), std::string::npos) << relatorio;
    EXPECT_NE(erro.find(guardada + ".validacao.txt"), std::string::npos) << erro;
}

}  // namespace
