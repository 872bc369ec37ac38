// The lock folder's shared mutexes held by a thread that no longer exists:
// found in files crafted as the engine lays them out, told apart from those
// a live thread holds, and a call waiting on one left behind in bounded time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "db/firebird.h"
#include "db/serie.h"
#include "db/trava_presa.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// A thread id that no longer exists: a child that has ended and been reaped.
long tidMorto() {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(0);
    ::waitpid(p, nullptr, 0);
    return p;
}

struct Arquivo {
    std::string nome;
    std::uint16_t tipo = 0xFC, versaoCabecalho = 1;
    std::int32_t palavra = 1, dono = 0, tipoMutex = 128;
    std::size_t tamanho = 4192;
};

// A shared file as the engine writes it: header (type, header version,
// version, time stamp), then the mutex at offset 16 (lock word, count,
// owner, users, kind).
void escreve(const std::string& pasta, const Arquivo& a) {
    std::string b(a.tamanho, '\0');
    auto poe = [&](std::size_t em, const void* v, std::size_t n) {
        if (em + n <= b.size()) std::memcpy(b.data() + em, v, n);
    };
    poe(0, &a.tipo, 2);
    poe(2, &a.versaoCabecalho, 2);
    poe(16, &a.palavra, 4);
    poe(24, &a.dono, 4);
    poe(32, &a.tipoMutex, 4);
    std::ofstream(pasta + "/" + a.nome, std::ios::binary) << b;
}

std::string pastaNova(const std::string& nome) {
    std::string modelo = testdb::scratchDir() + "/" + nome + "-XXXXXX";
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
    return modelo;
}

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

TEST(TravaPresa, FoundOnlyWhereADeadThreadHoldsAProcessSharedMutex) {
    const long morto = tidMorto();
    const long vivo = ::syscall(SYS_gettid);
    struct Caso {
        const char* oque;
        Arquivo a;
        bool presa;
    } casos[] = {
        {"trace config, dead owner", {"fb12_trace", 0xFC, 1, 1, (std::int32_t)morto}, true},
        {"user mapping, dead owner, waiters", {"fb_user_mapping", 0xFA, 1, 2, (std::int32_t)morto}, true},
        {"lock table, dead owner", {"fb_lock_00fe0000000000002b44100000000000", 0xFF, 1, 1, (std::int32_t)morto}, true},
        {"Firebird 4's trace config, dead owner", {"fb13_trace", 0xFC, 2, 1, (std::int32_t)morto}, true},
        {"Firebird 4's transaction table, dead owner",
         {"fb_tpc_00fe0000000000006b84110000000000", 0xF9, 2, 1, (std::int32_t)morto},
         true},
        {"held by a live thread", {"fb12_trace", 0xFC, 1, 1, (std::int32_t)vivo}, false},
        {"unlocked, stale owner", {"fb12_trace", 0xFC, 1, 0, (std::int32_t)morto}, false},
        {"robust mutex", {"fb12_trace", 0xFC, 1, 1, (std::int32_t)morto, 128 | 16}, false},
        {"not process-shared", {"fb12_trace", 0xFC, 1, 1, (std::int32_t)morto, 0}, false},
        {"another header version", {"fb12_trace", 0xFC, 3, 1, (std::int32_t)morto}, false},
        {"not a shared header", {"fb_trace_UPXP1V", 0x41, 1, 1, (std::int32_t)morto}, false},
        {"cut short", {"fb12_trace", 0xFC, 1, 1, (std::int32_t)morto, 128, 30}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        const std::string pasta = pastaNova("travas");
        escreve(pasta, c.a);
        escreve(pasta, Arquivo{"fb_init", 0, 0, 0, 0, 0, 0});
        const auto t = fb::procuraTravaPresa(pasta);
        EXPECT_EQ(t.has_value(), c.presa);
        if (t) {
            EXPECT_EQ(t->arquivo, pasta + "/" + c.a.nome);
            EXPECT_EQ(t->dono, morto);
        }
        fs::remove_all(pasta);
    }
}

// A link in the folder is not followed, and a folder that is missing or
// closed to this user tells nothing.
TEST(TravaPresa, LinksAndUnreadableFoldersTellNothing) {
    const std::string fora = pastaNova("travas-fora");
    escreve(fora, {"fb12_trace", 0xFC, 1, 1, (std::int32_t)tidMorto()});
    const std::string pasta = pastaNova("travas-link");
    fs::create_symlink(fora + "/fb12_trace", pasta + "/fb12_trace");
    EXPECT_FALSE(fb::procuraTravaPresa(pasta).has_value());
    EXPECT_TRUE(fb::procuraTravaPresa(fora).has_value());
    EXPECT_FALSE(fb::procuraTravaPresa(pasta + "/nao-existe").has_value());
    fs::remove_all(fora);
    fs::remove_all(pasta);
}

TEST(TravaPresa, MessageNamesTheFileWhoLeftItWhoWaitsAndWhatToDo) {
    const std::string m = fb::mensagemTravaPresa({"/tmp/firebird/fb12_trace", 4242});
    EXPECT_TRUE(contem(m, "/tmp/firebird/fb12_trace")) << m;
    EXPECT_TRUE(contem(m, "um processo que já terminou deixou presa")) << m;
    EXPECT_TRUE(contem(m, "inclusive o servidor")) << m;
    EXPECT_TRUE(contem(m, "reinicie o servidor do Firebird")) << m;
    EXPECT_TRUE(contem(m, "firebird" + fb::serieFirebird())) << m;
    EXPECT_TRUE(contem(m, "Nada foi alterado.")) << m;
    EXPECT_FALSE(contem(fb::mensagemTravaPresa({"/tmp/firebird/fb12_trace", 4242}, false), "Nada foi alterado."));
}

// The lock folder is this process's FIREBIRD_LOCK, else the default one.
TEST(TravaPresa, FolderIsFirebirdLockOrTheDefault) {
    ::setenv("FIREBIRD_LOCK", "/var/tmp/travas-de-teste/", 1);
    EXPECT_EQ(fb::pastaDeTravas(), "/var/tmp/travas-de-teste");
    ::unsetenv("FIREBIRD_LOCK");
    EXPECT_EQ(fb::pastaDeTravas(), "/tmp/firebird");
}

TEST(TravaPresa, OnlyCallsThatMeetThisMachinesFolderAreLookedAt) {
    for (const char* h : {"", "localhost", "127.0.0.1", "::1", "[::1]", "localhost/3051"})
        EXPECT_TRUE(fb::pelaPastaDeTravas(h)) << h;
    for (const char* h : {"servidor.fabrica", "10.1.2.3"}) EXPECT_FALSE(fb::pelaPastaDeTravas(h)) << h;
}

// A call that returns, or fails, is not disturbed by its watch.
TEST(ChamadaVigiada, CallsThatReturnPassThrough) {
    int feito = 0;
    fb::chamadaVigiada([&] { feito = 7; }, "", std::chrono::milliseconds(50));
    EXPECT_EQ(feito, 7);
    EXPECT_THROW(fb::chamadaVigiada([] { throw std::logic_error("falhou"); }, ""), std::logic_error);
    // Slower than the watch, with nothing held: it is waited for.
    int vezes = 0;
    fb::chamadaVigiada([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, "",
                       std::chrono::milliseconds(50),
                       [&]() -> std::optional<fb::TravaPresa> {
                           ++vezes;
                           return std::nullopt;
                       });
    EXPECT_GE(vezes, 2);
    EXPECT_FALSE(fb::firebirdTravado());
}

// A call waiting on a mutex nobody will release is left behind, the run gets
// the message in bounded time, and nothing more goes into the library.
TEST(ChamadaVigiada, CallThatMeetsADeadThreadsMutexIsLeftBehind) {
    std::mutex m;
    std::condition_variable solta;
    bool soltou = false;
    const auto inicio = std::chrono::steady_clock::now();
    try {
        fb::chamadaVigiada(
            [&] {
                std::unique_lock<std::mutex> g(m);
                solta.wait(g, [&] { return soltou; });
            },
            "", std::chrono::milliseconds(100),
            [] {
                return std::optional<fb::TravaPresa>(fb::TravaPresa{"/tmp/x/fb12_trace", 99});
            });
        ADD_FAILURE() << "the call was waited for";
    } catch (const fb::FirebirdTravado& e) {
        EXPECT_TRUE(contem(e.what(), "/tmp/x/fb12_trace")) << e.what();
        EXPECT_FALSE(contem(e.what(), "Nada foi alterado.")) << "the run was under way";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
    EXPECT_TRUE(fb::firebirdTravado());
    EXPECT_THROW(fb::Attachment::open(testdb::serverParams("/tmp/x.fdb")), fb::FirebirdTravado);
    {
        std::lock_guard<std::mutex> g(m);
        soltou = true;
    }
    solta.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the left thread ends before the test does
}

}  // namespace
