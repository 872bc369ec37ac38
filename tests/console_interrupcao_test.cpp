// Runs that are killed, doubled or asked to end: the console program as a
// separate process on a database with live rows, over the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/processo.h"
#include "tests/support/proxy_congelavel.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// The program in the background, its output in files. --forcar: the test
// watches the database through connections of its own.
testdb::Fundo programa(const std::string& dir) {
    return testdb::Fundo(dir, {"--console", "--dir", dir, "--fluxo", "1", "--forcar"});
}

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

std::optional<int> versao(const testdb::Harness& h) {
    try {
        const auto v = h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV");
        if (v && !v->empty()) return std::stoi(*v);
        return 0;
    } catch (const fb::Error&) {
        return std::nullopt;  // in the middle of a change of OP_PARAM
    }
}

// Waits until the stored version reaches `n` (each step stores its own).
bool esperaVersao(const testdb::Harness& h, int n, testdb::Fundo& p) {
    for (int i = 0; i < 6000; ++i) {
        if (versao(h).value_or(-1) >= n) return true;
        if (::waitpid(p.pid, nullptr, WNOHANG) == p.pid) {
            p.pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A harness on a baseline copy with the live rows, at version 6, whose runs
// go in place (a run on a copy leaves production alone until its exchange).
std::unique_ptr<testdb::Harness> comLinhas(const std::string& nome) {
    auto h = std::make_unique<testdb::Harness>(nome);
    h->noProprioBanco();
    {
        auto db = h->attach();
        live::fill(db);
    }
    h->applyThrough(6);
    h->dm.fechaPrincipal();
    h->dm.fechaSenhas();
    auto db = h->attach();
    live::fillFromStep6(db);
    return h;
}

struct Estado {
    std::string catalogo, valores;
};

Estado estado(const testdb::Harness& h) {
    auto db = h.attach();
    return {live::catalogue(db), live::values(db)};
}

// The end state of a run that nothing disturbed, computed once.
const Estado& referencia() {
    static const Estado e = [] {
        auto h = comLinhas("ref_linhas");
        testdb::Fundo p = programa(h->dir);
        const int st = p.espera();
        EXPECT_NE(st, 1) << p.erros();
        EXPECT_EQ(versao(*h), 45);
        return estado(*h);
    }();
    return e;
}

// Killed outright once the given step has been stored (so somewhere in the
// next one), then run again: the end is the undisturbed one.
TEST(InterruptedRun, KilledAfterAStepResumesAndEndsAsAnUndisturbedRun) {
    const Estado& ref = referencia();
    ASSERT_FALSE(ref.catalogo.empty());
    for (int depois : {8, 15, 25, 38}) {
        SCOPED_TRACE("killed after step " + std::to_string(depois));
        auto h = comLinhas("kill" + std::to_string(depois));
        testdb::Fundo p = programa(h->dir);
        ASSERT_TRUE(esperaVersao(*h, depois, p)) << p.erros();
        ::kill(p.pid, SIGKILL);
        EXPECT_EQ(p.espera(), -SIGKILL);
        const int guardada = versao(*h).value_or(-1);
        EXPECT_GE(guardada, depois);
        EXPECT_LT(guardada, 45);

        testdb::Fundo de_novo = programa(h->dir);
        EXPECT_NE(de_novo.espera(), 1) << de_novo.erros();
        EXPECT_FALSE(contem(de_novo.saida(), "SISTEMA JÁ FOI CONVERTIDO!"));
        EXPECT_EQ(versao(*h), 45);
        EXPECT_FALSE(fs::exists(h->dir + "DESLIGA_TORV.QX"));
        const Estado e = estado(*h);
        EXPECT_EQ(e.catalogo, ref.catalogo);
        EXPECT_EQ(e.valores, ref.valores);
    }
}

// SIGTERM, SIGINT or SIGHUP in the middle: the statement is cancelled, the
// run says where it stopped, no marker of its own stays, and the next run
// completes.
TEST(InterruptedRun, SignalEndsTheRunCleanlyAndTheNextRunCompletes) {
    struct Caso {
        int sinal;
        int depois;  // stored step before the signal
    };
    for (const Caso c : {Caso{SIGTERM, 24}, Caso{SIGINT, 8}, Caso{SIGHUP, 40}}) {
        SCOPED_TRACE(std::string(strsignal(c.sinal)) + " after step " + std::to_string(c.depois));
        auto h = comLinhas("sinal" + std::to_string(c.sinal));
        testdb::Fundo p = programa(h->dir);
        ASSERT_TRUE(esperaVersao(*h, c.depois, p)) << p.erros();
        ::kill(p.pid, c.sinal);
        EXPECT_EQ(p.espera(), 1) << p.saida() << p.erros();
        const int guardada = versao(*h).value_or(-1);
        const std::string saida = p.saida();
        // The step named is the one running: the next one, or the stored one
        // itself when the signal lands between its version write and its end.
        EXPECT_TRUE(contem(saida, "Conversão interrompida no passo " + std::to_string(guardada + 1) + ".") ||
                    contem(saida, "Conversão interrompida no passo " + std::to_string(guardada) + "."))
            << saida;
        EXPECT_FALSE(contem(saida, "Concluído!")) << saida;
        EXPECT_FALSE(fs::exists(h->dir + "DESLIGA_TORV.QX"));

        testdb::Fundo de_novo = programa(h->dir);
        EXPECT_NE(de_novo.espera(), 1) << de_novo.erros();
        EXPECT_EQ(versao(*h), 45);
        EXPECT_TRUE(contem(de_novo.saida(), "Concluído!"));
    }
}

// A server that stops answering while a step runs: the client library waits
// for it without end, so the signal cannot reach the step. The run's
// connections are cut after a while and the run ends as interrupted; once the
// server is reached again the next run ends as an undisturbed one.
TEST(InterruptedRun, SignalWhileTheServerDoesNotAnswerEndsTheRun) {
    const Estado& ref = referencia();
    ASSERT_FALSE(ref.catalogo.empty());
    auto h = comLinhas("congelado");
    {
        testdb::ProxyCongelavel proxy(SIZE_MAX);
        std::ofstream(h->dir + "ToRv.ini", std::ios::trunc)
            << "[DATABASE]\nDIRETORIO=" << h->dbPath << "\nSERVIDOR=" << proxy.host()
            << "\nSENHA=" << testdb::serverParams("").password << "\nCOPIA=0\n";
        testdb::Fundo p = programa(h->dir);
        ASSERT_TRUE(esperaVersao(*h, 20, p)) << p.erros();
        proxy.congela();
        ::kill(p.pid, SIGTERM);
        const auto st = p.esperaPor(120);
        ASSERT_TRUE(st.has_value()) << "the run did not end\n" << p.saida() << p.erros();
        EXPECT_EQ(*st, 1) << p.saida() << p.erros();
        EXPECT_TRUE(contem(p.erros(), "as conexões com ele foram cortadas")) << p.erros();
        EXPECT_TRUE(contem(p.saida(), "Conversão interrompida no passo ")) << p.saida();
        EXPECT_FALSE(contem(p.saida(), "Concluído!")) << p.saida();
    }
    h->writeIni(h->dbPath);
    h->noProprioBanco();
    testdb::Fundo de_novo = programa(h->dir);
    EXPECT_NE(de_novo.espera(), 1) << de_novo.erros();
    EXPECT_EQ(versao(*h), 45);
    const Estado e = estado(*h);
    EXPECT_EQ(e.catalogo, ref.catalogo);
    EXPECT_EQ(e.valores, ref.valores);
}

// A signal while step 25 holds the shutdown marker: the marker goes with the run.
TEST(InterruptedRun, MarkerOfTheStoppedRunIsRemoved) {
    auto h = comLinhas("sinal_marcador");
    const std::string marca = h->dir + "DESLIGA_TORV.QX";
    testdb::Fundo p = programa(h->dir);
    bool viu = false;
    for (int i = 0; i < 6000 && !viu; ++i) {
        viu = fs::exists(marca);
        if (!viu) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(viu);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.espera(), 1) << p.erros();
    EXPECT_TRUE(contem(p.saida(), "Conversão interrompida no passo 25.")) << p.saida();
    EXPECT_FALSE(fs::exists(marca));
}

// SIGTERM while the database is being created: no file is left, neither the
// database nor the one under construction, and the next run creates it.
TEST(InterruptedRun, SignalDuringCreationLeavesNoFile) {
    testdb::Harness h("sinal_criacao", false);  // ToRv.ini names a file that does not exist
    const std::string tmp = h.dbPath + ".criando";
    testdb::Fundo p = programa(h.dir);
    for (int i = 0; i < 600 && !fs::exists(tmp); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(tmp));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.espera(), 1) << p.erros();
    EXPECT_TRUE(contem(p.saida(), "Conversão interrompida no passo 0.")) << p.saida() << p.erros();
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(h.dbPath));

    testdb::Fundo de_novo = programa(h.dir);
    EXPECT_NE(de_novo.espera(), 1) << de_novo.erros();
    EXPECT_EQ(versao(h), 45);
}

// Two copies at the same instant, ten times: one runs, the other refuses
// naming where the first one runs, and changes nothing. A second copy that a
// loaded machine starts only once the first has put the upgraded database in
// place finds nothing left to do: never do both apply steps.
TEST(ConcurrentRuns, ExactlyOneOfTwoCopiesRuns) {
    for (int vez = 0; vez < 10; ++vez) {
        SCOPED_TRACE("trial " + std::to_string(vez));
        testdb::Harness h("dupla" + std::to_string(vez));
        // Long enough that the second copy starts while the first one runs.
        h.attach().execute("UPDATE OP_PARAM SET VER_CV = 20");
        testdb::Fundo a = programa(h.dir), b = programa(h.dir);
        const pid_t pidA = a.pid, pidB = b.pid;  // espera() forgets them
        const int sa = a.espera(), sb = b.espera();
        const bool aAplicou = contem(a.saida(), " aplicado em "), bAplicou = contem(b.saida(), " aplicado em ");
        EXPECT_NE(aAplicou, bAplicou) << a.saida() << a.erros() << b.saida() << b.erros();
        EXPECT_EQ(versao(h), 45);
        if (sa != 1 && sb != 1) {
            testdb::Fundo& depois = aAplicou ? b : a;
            EXPECT_TRUE(contem(depois.saida(), "SISTEMA JÁ FOI CONVERTIDO!")) << depois.saida() << depois.erros();
            continue;
        }
        EXPECT_NE(sa == 1, sb == 1) << a.saida() << a.erros() << b.saida() << b.erros();
        const bool aRodou = sa != 1;
        testdb::Fundo& recusada = aRodou ? b : a;
        testdb::Fundo& rodou = aRodou ? a : b;
        const std::string msg = recusada.erros();
        EXPECT_TRUE(contem(msg, "Outra conversão deste banco de dados está em andamento")) << msg;
        EXPECT_TRUE(contem(msg, "processo " + std::to_string(aRodou ? pidA : pidB))) << msg;
        EXPECT_FALSE(contem(recusada.saida(), "Convertendo BD!")) << recusada.saida();
        EXPECT_TRUE(contem(rodou.saida(), "Concluído!")) << rodou.saida() << rodou.erros();
        EXPECT_EQ(versao(h), 45);
    }
}

// On the embedded engine the file belongs to one process: a run is refused
// saying that another program holds it (here this test's process, which is no
// conversion), and the first one's file is left as it was; --estado says so
// in Portuguese and ends normally.
TEST(ConcurrentRuns, EmbeddedFileHeldByAnotherProcessIsRefused) {
    testdb::Harness h("embutido", false);
    const std::string arquivo = h.dir + "embutido.fdb";
    fs::copy_file(testdb::baselineTemplate(), arquivo, fs::copy_options::overwrite_existing);
    std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
        << "[DATABASE]\nDIRETORIO=" << arquivo << "\nSERVIDOR=\nSENHA=" << testdb::serverParams("").password << "\n";
    fb::Params embutido = testdb::serverParams(arquivo);
    embutido.host.clear();
    {
        fb::Attachment dono = fb::Attachment::open(embutido);  // this process holds the file
        testdb::Fundo p = programa(h.dir);
        EXPECT_EQ(p.espera(), 1);
        const std::string msg = p.erros();
        EXPECT_TRUE(contem(msg, "Outro programa desta máquina está com o arquivo " + arquivo + " aberto")) << msg;
        EXPECT_TRUE(contem(msg, "processo " + std::to_string(::getpid()))) << msg;
        EXPECT_FALSE(contem(msg, "Outra conversão")) << msg;
        EXPECT_FALSE(contem(p.saida(), "Convertendo BD!"));
        EXPECT_EQ(dono.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "0");

        const auto estado = testdb::roda("--console --estado --dir " + h.dir);
        EXPECT_EQ(estado.status, 0) << estado.out << estado.err;
        EXPECT_TRUE(contem(estado.out, "Em uso: Outro programa desta máquina está com o arquivo " + arquivo))
            << estado.out;
        EXPECT_EQ(estado.err, "") << "no engine text in English";
    }
}

}  // namespace
