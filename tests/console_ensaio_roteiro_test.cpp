// The rehearsal's script (--ensaio --sql): production unchanged, the files
// private and without the password, every pending step named, and isql-fb
// running the script on another copy of the same database reaches the
// catalogue and the rows of an upgrade by the tool.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::roda;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the stream iterator starts at its end.
std::string le(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Returns the first column of the first row, with SQL NULL shown as "<null>". at() throws if the
// query returns no rows, so callers only use queries that always return one.
std::string um(fb::Attachment& db, const std::string& sql) { return db.query(sql).rows.at(0).at(0).value_or("<null>"); }

// Counts the rows of every user table and leaves out system relations and views, keyed by the
// trimmed name. The name is quoted in the COUNT so that mixed-case names still resolve. *r[0]
// assumes the catalogue never returns a NULL name.
std::map<std::string, std::string> linhasPorTabela(fb::Attachment& db) {
    std::map<std::string, std::string> m;
    for (const auto& r : db.query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                  "AND RDB$VIEW_BLR IS NULL")
                             .rows)
        m[*r[0]] = um(db, "SELECT COUNT(*) FROM \"" + *r[0] + "\"");
    return m;
}

// The four parts compared between the database upgraded by the tool and the one upgraded by
// isql-fb. The defaulted == compares all of them, but the test checks each field on its own so
// that a failure names the part that differs.
struct Estado {
    std::string catalogo, valores, senhas;
    std::map<std::string, std::string> linhas;
    bool operator==(const Estado&) const = default;
};

// The main database is opened inside its own block, so that attachment is scoped before the
// password database is opened. The password database becomes one "UCCOMPNAME=UCMODULE" line per
// UCTABRIGHTS row, ordered by the first column, with NULLs as empty text.
Estado estadoDe(const std::string& banco, const std::string& senhas) {
    Estado e;
    {
        auto db = fb::Attachment::open(testdb::serverParams(banco));
        e.catalogo = live::catalogue(db, true);
        e.valores = live::values(db);
        e.linhas = linhasPorTabela(db);
    }
    auto s = fb::Attachment::open(testdb::serverParams(senhas));
    for (const auto& r : s.query("SELECT UCCOMPNAME, UCMODULE FROM UCTABRIGHTS ORDER BY 1").rows)
        e.senhas += r.at(0).value_or("") + "=" + r.at(1).value_or("") + "\n";
    return e;
}

// A file the server may open as its own, as a plant's database is.
void doServidor(const std::string& f) {
    // If there is no "firebird" user or chown fails, the file falls back to mode 0606 (owner and
    // others read and write), so the server can still open it as "others".
    const passwd* fb = ::getpwnam("firebird");
    if (!fb || ::chown(f.c_str(), fb->pw_uid, fb->pw_gid) != 0)
        fs::permissions(
            f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
}

// Overwrites any copy left by an earlier run, so each run starts from the model's bytes.
std::string copiaDe(const std::string& modelo, const std::string& para) {
    fs::copy_file(modelo, para, fs::copy_options::overwrite_existing);
    doServidor(para);
    return para;
}

// The models, built once each: a file at a stored version with live rows.
std::string modelo(const std::string& nome, const std::function<void(testdb::Harness&)>& monta) {
    // The harness builds the database named after nome, and monta brings it to the wanted state.
    // Both connections are closed before the path is returned, so copies of the file are taken
    // with nothing attached.
    testdb::Harness h(nome);
    monta(h);
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    return h.dbPath;
}

// Built once per test program by the static initialiser, then shared by every case that names it.
const std::string& versao0() {
    static const std::string f = modelo("rotmodelo_v0", [](testdb::Harness& h) {
        auto db = h.attach();
        live::fill(db);
    });
    return f;
}

// Rows are filled at version 0, then steps up to 6 are applied. The main connection is closed and
// reopened to add the rows that need step 6's tables. The conversion then applies steps 7 to 20,
// and 20 is stored as the version.
const std::string& versao20() {
    static const std::string f = modelo("rotmodelo_v20", [](testdb::Harness& h) {
        {
            auto db = h.attach();
            live::fill(db);
        }
        h.applyThrough(6);
        h.dm.fechaPrincipal();
        {
            auto db = h.attach();
            live::fillFromStep6(db);
        }
        h.conv.abreConexoes();
        h.conv.aplicaPassos(7, 20);
        h.db().execute("UPDATE OP_PARAM SET VER_CV = 20");
    });
    return f;
}

// Version 28 with two OP_ROLETADEIRA rows of one code: step 29's key is refused.
const std::string& chaveRecusada() {
    // Two rows share COD_ROLET 1, so the primary key that step 29 adds cannot be created on them.
    static const std::string f = modelo("rotmodelo_v28", [](testdb::Harness& h) {
        h.applyThrough(28);
        h.db().execute("UPDATE OP_PARAM SET VER_CV = 28");
        h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'UM')");
        h.db().execute("INSERT INTO OP_ROLETADEIRA (COD_ROLET, DESC_ROLET) VALUES (1, 'OUTRO')");
    });
    return f;
}

// The password travels in ISC_PASSWORD rather than on the command line. -q keeps the banner out,
// -ch ISO8859_1 sets the connection charset, and -i feeds the script.
testdb::Saida isql(const std::string& roteiro, const std::string& banco) {
    const auto p = testdb::serverParams(banco);
    return testdb::rodaComando("ISC_PASSWORD='" + p.password + "' isql-fb -q -ch ISO8859_1 -user " + p.user + " -i " +
                               roteiro + " " + p.connectionString());
}

// versao is the stored version, so the script must hold the headers of steps versao+1 to 45. fluxo
// is given as --fluxo. The three lists are texts expected in the main script, the summary and the
// password script.
struct Caso {
    const char* nome;
    const std::string& (*modelo)();
    int versao;
    const char* fluxo;
    std::vector<std::string> noRoteiro;  // besides the steps' headers
    std::vector<std::string> noResumo;
    std::vector<std::string> noRoteiroSenhas;
};

const Caso kCasos[] = {
    {"v0",
     versao0,
     0,
     "1",
     {"-- fluxo pré-cadastrado escolhido: 1", "-- pulado: ", "SET TERM ^ ;\n"},
     {"Passo 18: ", "  fluxo: 1", "criados: TABLE ", "INSERT INTO "},
     {"-- ===== Passo 28 =====", "UCTABRIGHTS", "COMMIT;"}},
    {"v20",
     versao20,
     20,
     "0",
     {"UPDATE OP_PARAM SET VER_CV = 21"},
     {"Passo 21: ", "Total: 25 passos", "versão gravada: 21", "UPDATE UCTABRIGHTS: 3 linhas", "\nFora de uso"},
     {"-- ===== Passo 28 =====", "UCTABRIGHTS", "COMMIT;"}},
    {"chave_recusada",
     chaveRecusada,
     28,
     "0",
     {"-- pulado: chave primária PK_OP_ROLETADEIRA", "recusada pelas linhas", "-- ALERTA: Ver. Atualizada: 29"},
     {"Antes dos passos, a conversão lista:", "Passo 29, tabela OP_ROLETADEIRA", "1 alerta"},
     {"-- Nenhum comando"}},
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Roteiro : public ::testing::TestWithParam<Caso> {};

TEST_P(Roteiro, IsqlRunsTheScriptOnAnotherCopyToTheToolsEnd) {
    const Caso& c = GetParam();
    const std::string nome = std::string("rot_") + c.nome;
    auto h = std::make_unique<testdb::Harness>(nome, false);
    h->writeIni(copiaDe(c.modelo(), testdb::scratchDir() + "/" + nome + ".fdb"));
    // the same files again, for isql-fb
    const std::string outro = copiaDe(c.modelo(), testdb::scratchDir() + "/" + nome + "_isql.fdb");
    // A folder of its own with mode 0777 holds the second password database, so the server can
    // write there while isql-fb runs the password script.
    const std::string pastaSenhas = testdb::scratchDir() + "/" + nome + "_isql/";
    fs::create_directories(pastaSenhas);
    fs::permissions(pastaSenhas, fs::perms::all);
    const std::string senhasOutro = testdb::securityCopy(pastaSenhas);

    const std::string roteiro = testdb::scratchDir() + "/" + nome + ".sql";
    // The three files a rehearsal derives from the --sql name: the script, the password script
    // (.qxplenuc.sql) and the summary (.resumo.txt). They are removed first, because the tool
    // refuses names that already exist.
    const auto arquivos = {roteiro, testdb::scratchDir() + "/" + nome + ".qxplenuc.sql",
                           testdb::scratchDir() + "/" + nome + ".resumo.txt"};
    for (const auto& f : arquivos) fs::remove(f);
    // The page snapshot is taken after assenta. The rehearsal must then leave every page of the
    // harness database as it was.
    testdb::assenta(h->dbPath);
    const auto antes = testdb::fotografa(h->dbPath);

    const auto ensaio =
        roda("--console --ensaio --sql " + roteiro + " --dir " + h->dir + " --fluxo " + std::string(c.fluxo));
    // 0 is accepted and so is 3, the status the console gives when a run ends with alerts.
    ASSERT_TRUE(ensaio.status == 0 || ensaio.status == 3) << ensaio.out << ensaio.err;
    EXPECT_NE(ensaio.out.find("Roteiro do ensaio: " + roteiro), std::string::npos) << ensaio.out;
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(h->dbPath)), std::vector<long>{});

    // Each file must have mode exactly 0600 and must not contain the server password anywhere in
    // its bytes.
    const std::string senha = testdb::serverParams("").password;
    for (const auto& f : arquivos) {
        SCOPED_TRACE(f);
        struct stat st {};
        ASSERT_EQ(::lstat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(le(f).find(senha), std::string::npos);
    }
    const std::string texto = fb::fromLatin1(le(roteiro)),
                      resumo = le(testdb::scratchDir() + "/" + nome + ".resumo.txt");
    // Each pending step has a header ending in a newline. For v20 that is steps 21 to 45, which
    // are the 25 steps the summary's "Total: 25 passos" counts. The stored version's own step must
    // have no header.
    for (int n = c.versao + 1; n <= 45; ++n)
        EXPECT_NE(texto.find("-- ===== Passo " + std::to_string(n) + " =====\n"), std::string::npos) << n;
    EXPECT_EQ(texto.find("-- ===== Passo " + std::to_string(c.versao) + " ====="), std::string::npos);
    for (const auto& t : c.noRoteiro) EXPECT_NE(texto.find(t), std::string::npos) << t;
    for (const auto& t : c.noResumo) EXPECT_NE(resumo.find(t), std::string::npos) << t << "\n" << resumo;
    EXPECT_NE(resumo.find("Passo 45: "), std::string::npos) << resumo;
    const std::string senhas = fb::fromLatin1(le(testdb::scratchDir() + "/" + nome + ".qxplenuc.sql"));
    for (const auto& t : c.noRoteiroSenhas) EXPECT_NE(senhas.find(t), std::string::npos) << t << "\n" << senhas;

    // Both scripts run on the second pair of copies. Afterwards the real run upgrades the first
    // pair, so the two end states can be compared.
    const auto s1 = isql(roteiro, outro);
    EXPECT_EQ(s1.status, 0) << s1.out << s1.err;
    const auto s2 = isql(testdb::scratchDir() + "/" + nome + ".qxplenuc.sql", senhasOutro);
    EXPECT_EQ(s2.status, 0) << s2.out << s2.err;

    const auto real = roda("--console --dir " + h->dir + " --fluxo " + std::string(c.fluxo));
    // The real run must end with the same status as its rehearsal, alerts included.
    EXPECT_EQ(real.status, ensaio.status) << real.out << real.err;
    const Estado pelaFerramenta = estadoDe(h->dbPath, h->dir + "QXPLENUC.FDB");
    const Estado peloIsql = estadoDe(outro, senhasOutro);
    EXPECT_EQ(peloIsql.catalogo, pelaFerramenta.catalogo);
    EXPECT_EQ(peloIsql.valores, pelaFerramenta.valores);
    EXPECT_EQ(peloIsql.linhas, pelaFerramenta.linhas);
    EXPECT_EQ(peloIsql.senhas, pelaFerramenta.senhas);
    auto db = fb::Attachment::open(testdb::serverParams(outro));
    // The script itself must store version 45, as the tool does.
    EXPECT_EQ(um(db, "SELECT VER_CV FROM OP_PARAM"), "45");
}

// Test names become v0, v20 and chave_recusada instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Ensaio, Roteiro, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nome); });

// The script's names are never taken over: an existing file or a link is
// refused before anything is copied, and left as it was.
TEST(RoteiroArquivos, ExistingFileOrLinkRefusedAndSqlOnlyWithEnsaio) {
    testdb::Harness h("rot_recusa");
    const std::string pasta = testdb::scratchDir() + "/rot_recusa_arquivos/";
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    // existe.resumo.txt already holds another file's text, under the summary name the rehearsal
    // would derive from existe.sql. link.sql is a symbolic link to alvo.txt.
    std::ofstream(pasta + "existe.resumo.txt") << "de outra pessoa";
    std::ofstream(pasta + "alvo.txt") << "alvo";
    fs::create_symlink(pasta + "alvo.txt", pasta + "link.sql");
    struct CasoRecusa {
        std::string arquivo, nomeado;
    };
    // arquivo is the --sql argument, and nomeado is the file the error must name. For existe.sql
    // that is the derived summary name, and for the link it is the link itself.
    for (const auto& r : std::vector<CasoRecusa>{{pasta + "existe.sql", pasta + "existe.resumo.txt"},
                                                 {pasta + "link.sql", pasta + "link.sql"}}) {
        SCOPED_TRACE(r.arquivo);
        const auto s = roda("--console --ensaio --sql " + r.arquivo + " --dir " + h.dir + " --fluxo 0");
        EXPECT_EQ(s.status, 1) << s.out << s.err;
        EXPECT_NE(s.err.find("O arquivo " + r.nomeado + " já existe"), std::string::npos) << s.err;
        // The absence of "Copiando BD!" shows the refusal came before the database copy started.
        EXPECT_EQ(s.out.find("Copiando BD!"), std::string::npos) << s.out;
    }
    EXPECT_EQ(le(pasta + "existe.resumo.txt"), "de outra pessoa");
    EXPECT_EQ(le(pasta + "alvo.txt"), "alvo");
    EXPECT_TRUE(fs::is_symlink(pasta + "link.sql"));
    // none of the names the refused rehearsal chose stays behind
    std::vector<std::string> ficaram;
    // Sorted so the comparison does not depend on directory order. Only the three files made by
    // the test may remain.
    for (const auto& f : fs::directory_iterator(pasta)) ficaram.push_back(f.path().filename().string());
    std::sort(ficaram.begin(), ficaram.end());
    EXPECT_EQ(ficaram, (std::vector<std::string>{"alvo.txt", "existe.resumo.txt", "link.sql"}));

    // --sql without --ensaio is a usage error, status 2, and no database is touched.
    const auto semEnsaio = roda("--console --sql " + pasta + "x.sql --dir " + h.dir);
    EXPECT_EQ(semEnsaio.status, 2);
    EXPECT_NE(semEnsaio.err.find("--sql só vale com --ensaio"), std::string::npos) << semEnsaio.err;
}

}  // namespace
