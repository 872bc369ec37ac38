// What a run on the embedded engine says when the world is damaged: pages of
// production overwritten with random bytes stop it before anything changes;
// a disk that fills while the steps run on the copy stops it with the folder
// and the space needed. Either way production is as it was and in use, and
// nothing claims a step applied to it. And the rehearsal in a folder anyone
// may write: what it says of the way back, and the modes of its files.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/live_rows.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/rows.h"
#include "tests/support/testdb.h"
#include "tests/support/texto.h"

namespace fs = std::filesystem;

namespace {

using testdb::contem;
const auto& le = testdb::leArquivo;

// A version-0 database with production rows (tyres, scraping, coverage...),
// built once per test program, and the pointer pages of OP_CADPNEU in it.
struct Modelo {
    std::string arquivo;
    std::vector<long> ponteiros;
    long pagina = 0;
};
const Modelo& modelo() {
    static const Modelo m = [] {
        Modelo r;
        r.arquivo = testdb::freshBaselineCopy("danos_modelo");
        auto db = fb::Attachment::open(testdb::serverParams(r.arquivo));
        live::fill(db);
        for (const auto& l : db.query("SELECT P.RDB$PAGE_NUMBER FROM RDB$PAGES P JOIN RDB$RELATIONS R ON "
                                      "R.RDB$RELATION_ID = P.RDB$RELATION_ID WHERE R.RDB$RELATION_NAME = "
                                      "'OP_CADPNEU' AND P.RDB$PAGE_TYPE = 4")
                                 .rows)
            r.ponteiros.push_back(std::stol(l.at(0).value_or("-1")));
        r.pagina = std::stol(db.query("SELECT MON$PAGE_SIZE FROM MON$DATABASE").rows.at(0).at(0).value_or("0"));
        db.close();
        // Garbage of the inserts collected now, not by the run's first reads.
        testdb::assenta(r.arquivo);
        return r;
    }();
    return m;
}

// The same with 60,000 bonding accessories, whose rewrite by step 25 makes the
// copy grow by megabytes.
const std::string& modeloQueCresce() {
    static const std::string m = [] {
        const std::string p = testdb::copiaDe(modelo().arquivo, "danos_modelo_cresce");
        auto db = fb::Attachment::open(testdb::serverParams(p));
        const auto um = [&](const std::string& sql) { return db.query(sql).rows.at(0).at(0).value_or("0"); };
        if (um("SELECT COUNT(*) FROM ITEM") == "0") rows::insertRow(db, "ITEM", {{"CODITEM", "'ACES'"}});
        if (um("SELECT COUNT(*) FROM OP_TPACESSORIO") == "0") rows::insertRow(db, "OP_TPACESSORIO", {});
        auto valores = rows::requiredFillers(db, "OP_ACESSORIOS");
        valores["COD_ACES"] = "100000 + a.r * 1000 + b.r";
        valores["COD_ITEM"] = "(SELECT FIRST 1 CODITEM FROM ITEM)";
        valores["TIPO_ACES"] = "(SELECT FIRST 1 COD_TPACES FROM OP_TPACESSORIO)";
        valores["PESOMETRO"] = "1.5";
        std::string colunas, expressoes;
        for (const auto& [c, v] : valores) {
            colunas += (colunas.empty() ? "" : ", ") + c;
            expressoes += (expressoes.empty() ? "" : ", ") + v;
        }
        db.execute("INSERT INTO OP_ACESSORIOS (" + colunas + ") SELECT " + expressoes +
                   " FROM (WITH RECURSIVE n(r) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT r + 1 FROM n WHERE r < "
                   "60) SELECT r FROM n) a, (WITH RECURSIVE m(r) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT r + "
                   "1 FROM m WHERE r < 1000) SELECT r FROM m) b");
        db.close();
        testdb::assenta(p);
        return p;
    }();
    return m;
}

// A folder standing for the executable's, with a copy of `arquivo` as
// TORV.FDB, QXPLENUC.FDB and ToRv.ini for the embedded engine (on a copy).
std::string pasta(const std::string& base, const std::string& nome, const std::string& arquivo = modelo().arquivo) {
    const std::string d = base + "/" + nome + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    fs::copy_file(arquivo, d + "TORV.FDB");
    ::chmod((d + "TORV.FDB").c_str(), 0660);
    testdb::securityCopy(d);
    std::ofstream(d + "ToRv.ini") << "[DATABASE]\nDIRETORIO=" << d << "TORV.FDB\nSERVIDOR=\n";
    return d;
}

// A lock folder of the test's own for the embedded engine.
std::string travas(const std::string& nome) {
    const std::string t = testdb::scratchDir() + "/travas-" + nome + "/";
    fs::create_directories(t);
    return t;
}

void sobrescreve(const std::string& arquivo, long pagina, long tamanho) {
    std::mt19937 aleatorio(static_cast<unsigned>(pagina));
    std::string bytes(static_cast<size_t>(tamanho), '\0');
    for (auto& c : bytes) c = static_cast<char>(aleatorio());
    std::fstream f(arquivo, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(pagina * tamanho);
    f.write(bytes.data(), tamanho);
}

TEST(Danos, DamagedPagesStopTheRunBeforeAnythingChanges) {
    const Modelo& m = modelo();
    ASSERT_FALSE(m.ponteiros.empty());
    const std::string d = pasta(testdb::scratchDir(), "danos-paginas");
    // Every pointer page of the tyres' table, as a failing disk would leave them.
    for (long p : m.ponteiros) sobrescreve(d + "TORV.FDB", p, m.pagina);
    const auto antes = testdb::fotografa(d + "TORV.FDB");

    const auto s = testdb::rodaComando("FIREBIRD_LOCK='" + travas("paginas") + "' " + CVTORV_EXE +
                                       " --console --fluxo 0 --forcar --dir '" + d + "'");
    EXPECT_EQ(s.status, 1) << s.out << s.err;
    EXPECT_TRUE(contem(s.err, "O banco de dados " + d + "TORV.FDB tem páginas danificadas em OP_CADPNEU (página " +
                                  std::to_string(m.ponteiros.front())))
        << s.err;
    for (const char* t : {"antes do primeiro passo", "nada foi alterado", "continua em uso", "gbak -b -g -ig",
                          "última cópia de segurança", " Error: Page "})
        EXPECT_TRUE(contem(s.err, t)) << t << "\n" << s.err;
    // Production never left use, no step ran, none is claimed.
    EXPECT_FALSE(contem(s.out, "Tirando o banco de dados de uso")) << s.out;
    EXPECT_FALSE(contem(s.out, "aplicado em")) << s.out;
    EXPECT_TRUE(contem(s.out, "Resumo: nenhum passo aplicado ao banco de produção, que não foi alterado")) << s.out;
    EXPECT_FALSE(fs::exists(d + "TORV.FDB.cvtorv-copia"));
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(d + "TORV.FDB")), std::vector<long>{});
    const std::string log = le(d + "ToRv.log");
    EXPECT_TRUE(contem(log, "validadas pelo Firebird antes do primeiro passo em")) << log;
    EXPECT_TRUE(contem(log, "Relation ")) << "the engine's report is kept in the run log";
    EXPECT_TRUE(contem(log, "fim: interrompido pelo erro; passos aplicados: 0")) << log;
    fs::remove_all(d);
}

// Measured on this fixture: the same run on undamaged pages goes through the validation and on.
TEST(Danos, SoundPagesAreValidatedAndTheRunGoesOn) {
    const std::string d = pasta(testdb::scratchDir(), "danos-intacto");
    const auto s = testdb::rodaComando("FIREBIRD_LOCK='" + travas("intacto") + "' " + CVTORV_EXE +
                                       " --console --fluxo 0 --forcar --dir '" + d + "'");
    EXPECT_TRUE(s.status == 0 || s.status == 3) << s.out << s.err;
    EXPECT_TRUE(contem(s.out, "Resumo: 45 passos aplicados")) << s.out;
    const std::string log = le(d + "ToRv.log");
    EXPECT_TRUE(contem(log, "validadas pelo Firebird antes do primeiro passo em")) << log;
    EXPECT_TRUE(contem(log, ": nenhum erro")) << log;
    fs::remove_all(d);
}

// A tmpfs of its own (in a mount namespace of this test's), with room for the
// copy and little more: filled once the copy is ready, while the steps run.
TEST(Danos, DiskThatFillsDuringTheStepsIsSaidAndProductionStaysAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "this machine refuses a mount namespace: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "this machine refuses a private mount namespace: " << std::strerror(errno);
    const auto tamanho = fs::file_size(modeloQueCresce());
    const std::string ponto = testdb::scratchDir() + "/disco-enche";
    fs::create_directories(ponto);
    // The copy, the margin the run asks for before it, and 8 MB.
    const std::string opcoes = "size=" + std::to_string((2 * tamanho + (72u << 20)) >> 20) + "m,mode=0777";
    if (::mount("tmpfs", ponto.c_str(), "tmpfs", 0, opcoes.c_str()) != 0)
        GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
    struct Desmonta {
        std::string p;
        ~Desmonta() { ::umount2(p.c_str(), MNT_DETACH); }
    } desmonta{ponto};
    const std::string d = pasta(ponto, "banco", modeloQueCresce());
    const auto antes = testdb::fotografa(d + "TORV.FDB");
    const std::string fora = testdb::scratchDir() + "/disco-enche-saida/";
    fs::create_directories(fora);

    testdb::Fundo p(fora, {"--console", "--fluxo", "0", "--forcar", "--dir", d}, {"FIREBIRD_LOCK=" + travas("enche")});
    ASSERT_TRUE(p.esperaSaida("Cópia pronta em")) << p.saida() << p.erros();
    {
        // Everything left, taken by another file.
        std::ofstream enche(ponto + "/enche", std::ios::binary);
        const std::string mb(1 << 20, 'x');
        while (enche.write(mb.data(), static_cast<std::streamsize>(mb.size())) && enche.flush()) {
        }
    }
    const auto status = p.esperaPor(300);
    ASSERT_TRUE(status) << p.saida() << p.erros();
    EXPECT_EQ(*status, 1) << p.saida() << p.erros();
    const std::string err = p.erros(), out = p.saida();
    EXPECT_TRUE(contem(err, "Acabou o espaço livre em " + d.substr(0, d.size() - 1))) << err;
    for (const char* t : {"a cópia foi descartada", "não foi alterado", "A conversão precisa de pelo menos ",
                          "Libere espaço", "No space left on device"})
        EXPECT_TRUE(contem(err, t)) << t << "\n" << err;
    EXPECT_TRUE(contem(out, "ficou como estava, em uso")) << out;
    EXPECT_TRUE(contem(out, "Resumo: nenhum passo aplicado ao banco de produção, que não foi alterado")) << out;
    EXPECT_FALSE(contem(out, " passos aplicados,")) << out;
    EXPECT_FALSE(fs::exists(d + "TORV.FDB.cvtorv-copia"));
    // Production as it was: its pages (the version among them) untouched.
    EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(d + "TORV.FDB")), std::vector<long>{});
    const std::string log = le(d + "ToRv.log");
    EXPECT_TRUE(contem(log, "o banco de produção não foi alterado")) << log;
    fs::remove(ponto + "/enche");
    fs::remove_all(fora);
}

// The rehearsal reads COPIA where the real run reads it, with its default:
// no key means a way back is kept, and nothing says COPIA=0. Its files, in a
// TMPDIR anyone may write, are its own alone from the moment they are seen.
TEST(Danos, RehearsalSaysTheRealRunsWayBackAndKeepsItsFilesPrivate) {
    const std::string comContador = testdb::copiaDe(modelo().arquivo, "danos_ensaio_modelo");
    {
        // A pass counter that step 30 recounts from the curing history: the
        // rows it replaces are said kept, or not, by the run's way back.
        auto db = fb::Attachment::open(testdb::serverParams(comContador));
        db.execute(
            "INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE, NUMPASINI, NUMPASATUAL) "
            "VALUES (900, 'AUTOCLAVE', 0, 7)");
    }
    const std::string d = pasta(testdb::scratchDir(), "danos-ensaio", comContador);
    const std::string tmp = testdb::scratchDir() + "/danos-tmp";
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    ::chmod(tmp.c_str(), 01777);
    // Each file's mode as last seen, and any that others could ever reach.
    std::atomic<bool> fim{false};
    std::set<std::string> abertos;
    std::map<std::string, mode_t> ultimo;
    std::thread vigia([&] {
        while (!fim) {
            std::error_code ec;
            for (auto i = fs::recursive_directory_iterator(tmp, ec); !ec && i != fs::recursive_directory_iterator();
                 i.increment(ec)) {
                struct stat st {};
                if (::lstat(i->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                ultimo[i->path().filename().string()] = st.st_mode & 07777;
                if (st.st_mode & 0007) abertos.insert(i->path().filename().string());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto s =
        testdb::rodaComando("TMPDIR='" + tmp + "' FIREBIRD_LOCK='" + travas("ensaio") + "' " + CVTORV_EXE +
                            " --console --ensaio --fluxo 0 --forcar --sql '" + d + "roteiro.sql' --dir '" + d + "'");
    fim = true;
    vigia.join();
    EXPECT_TRUE(s.status == 0 || s.status == 3) << s.out << s.err;
    EXPECT_TRUE(contem(s.out, "Ficam guardadas na cópia de segurança") ||
                contem(s.out, "Estão guardadas na cópia de segurança"))
        << "the rows the steps drop are said kept, as the real run keeps them\n"
        << s.out;
    const std::string resumo = le(d + "roteiro.resumo.txt");
    EXPECT_FALSE(resumo.empty());
    for (const auto& t : {s.out, s.err, resumo}) EXPECT_FALSE(contem(t, "COPIA=0")) << t;
    EXPECT_EQ(abertos, std::set<std::string>{});
    // The copies, the backups and the log: the owner's alone once made.
    EXPECT_TRUE(ultimo.count("ensaio.fdb") && ultimo.count("QXPLENUC.FDB")) << ultimo.size();
    for (const auto& [nome, modo] : ultimo) EXPECT_EQ(modo, 0600u) << nome << " " << std::oct << modo;
    fs::remove_all(d);
    fs::remove_all(tmp);
}

}  // namespace
