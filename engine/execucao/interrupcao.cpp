// SIGINT, SIGTERM and SIGHUP: the running statement cancelled, the run stopped.
#include "engine/execucao/interrupcao.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "db/firebird.h"
#include "db/guarda_rede.h"

namespace engine {

namespace {

std::atomic<bool> pedida{false};
int tubo[2] = {-1, -1};
std::mutex avisoMutex;
std::function<void()> avisoAtual;

// A handler may only set the flag and write to the pipe; the watcher thread
// does the rest. The flag is set here already: a terminal read that the
// signal cut short must find it when it returns.
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void aoSinal(int) {
    pedida = true;
    const int salvo = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(tubo[1], &c, 1);
    errno = salvo;
}

// A run asked to end stops within seconds through a server that answers. One
// that does not (a frozen server holds a call of the library for ever) has
// its connections cut after this long; the server rolls back what was not
// committed, as for a killed run.
constexpr auto kAteCortar = std::chrono::seconds(30);

// Each request to end that is forgotten (a process that goes on after the
// run it stopped) closes its time limit: the next run's connections are never
// cut for an old request.
std::atomic<unsigned> geracao{0};
std::atomic<unsigned> limiteArmado{~0u};

void cortaSeNaoTerminar() {
    const unsigned g = geracao;
    if (limiteArmado.exchange(g) == g) return;  // this request's limit runs already
    std::thread([g] {
        std::this_thread::sleep_for(kAteCortar);
        if (geracao != g || !pedida) return;
        // A run that has ended holds no connection: nothing is cut then.
        if (fb::cortaConexoes())
            std::fprintf(stderr,
                         "cvtorv: o servidor não respondeu ao pedido de interrupção em %d s; as conexões com ele "
                         "foram cortadas\n",
                         static_cast<int>(kAteCortar.count()));
    }).detach();
}

void vigia() {
    for (;;) {
        char c;
        const ssize_t n = ::read(tubo[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        cortaSeNaoTerminar();  // first: the cancel itself goes through the servers
        pedeInterrupcao();
    }
}

}  // namespace

Interrompida::Interrompida(int n)
    : std::runtime_error("Conversão interrompida no passo " + std::to_string(n) + "."), passo(n) {}

void instalaInterrupcao(std::function<void()> aviso) {
    {
        std::lock_guard<std::mutex> g(avisoMutex);
        avisoAtual = std::move(aviso);
    }
    static std::once_flag uma;
    std::call_once(uma, [] {
        if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 falhou");
        fb::startClient();  // its own handlers first, so that ours replace them
        std::thread(vigia).detach();
        struct sigaction sa = {};
        sa.sa_handler = aoSinal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a terminal read of a question returns at once
        for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
    });
}

void pedeInterrupcao() {
    pedida = true;
    fb::cancelAll();
    std::function<void()> a;
    {
        std::lock_guard<std::mutex> g(avisoMutex);
        a = avisoAtual;
    }
    if (a) a();
}

bool interrupcaoPedida() { return pedida; }
void esqueceInterrupcao() {
    ++geracao;
    pedida = false;
}

}  // namespace engine
