// Finding a mutex of the lock folder held by a thread that is gone.
#include "db/trava_presa.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "db/a_parte.h"
#include "db/serie.h"
namespace fb {

namespace {

// The header every shared file of the lock folder starts with (measured:
// Firebird 3's fb_lock_*, fb12_monitor_*, fb12_trace, fb_user_mapping, header
// version 1; Firebird 4's fb_lock_*, fb_monitor_*, fb_snap_*, fb_tpc_*,
// fb13_trace, fb13_user_mapping, header version 2): type and header version
// (16 bits each), version, time stamp, then the process-shared pthread mutex
// at offset 16, whose third int is the owner's thread id and fifth its kind.
constexpr off_t kMutex = 16;
constexpr int kCompartilhado = 128;  // glibc's kind bit for a process-shared mutex
constexpr int kRobusto = 16;         // and for a robust one, which a dead owner does not block

struct Cabecalho {
    std::uint16_t tipo, versaoCabecalho;
    std::int32_t palavra, dono, tipoMutex;
};

std::optional<Cabecalho> le(int pasta, const char* nome) {
    const int fd = ::openat(pasta, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    unsigned char b[40];
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof b) &&
                    ::pread(fd, b, sizeof b, 0) == static_cast<ssize_t>(sizeof b);
    ::close(fd);
    if (!ok) return std::nullopt;
    Cabecalho c{};
    std::memcpy(&c.tipo, b, 2);
    std::memcpy(&c.versaoCabecalho, b + 2, 2);
    std::memcpy(&c.palavra, b + kMutex, 4);
    std::memcpy(&c.dono, b + kMutex + 8, 4);
    std::memcpy(&c.tipoMutex, b + kMutex + 16, 4);
    return c;
}

bool threadExiste(long tid) {
    const std::string p = "/proc/" + std::to_string(tid);
    return ::access(p.c_str(), F_OK) == 0;
}

// Held by a thread that is gone, as the file reads now.
bool presaPorMorto(const Cabecalho& c) {
    return (c.versaoCabecalho == 1 || c.versaoCabecalho == 2) && c.tipo >= 0xF0 && (c.tipoMutex & kCompartilhado) &&
           !(c.tipoMutex & kRobusto) && c.palavra != 0 && c.dono > 0 && !threadExiste(c.dono);
}

struct Achado {
    std::string nome;
    Cabecalho c;
};

std::vector<Achado> varre(const std::string& pasta) {
    std::vector<Achado> r;
    DIR* d = ::opendir(pasta.c_str());
    if (!d) return r;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (const auto c = le(fd, e->d_name); c && presaPorMorto(*c)) r.push_back({e->d_name, *c});
    }
    ::closedir(d);
    return r;
}

}  // namespace

bool pelaPastaDeTravas(const std::string& host) {
    if (host.empty()) return true;
    std::string h = host.substr(0, host.find('/'));  // "localhost/3051": a port of its own
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0) return true;
    char nome[256] = {};
    return ::gethostname(nome, sizeof nome - 1) == 0 && h == nome;
}

namespace {

// How this system restarts the server of the package firebird3.0-server
// (firebird4.0-server where the client is Firebird 4's).
std::string comandoReinicio() {
    struct stat st {};
    const std::string servico = "firebird" + serieFirebird();
    if (::stat("/run/systemd/system", &st) == 0) return "systemctl restart " + servico;
    if (::stat(("/etc/init.d/" + servico).c_str(), &st) == 0) return "/etc/init.d/" + servico + " restart";
    return "service " + servico + " restart";
}

std::atomic<bool> travado{false};
std::mutex travaMutex;
std::optional<TravaPresa> travaVista;

}  // namespace

std::string pastaDeTravas() {
    const char* p = std::getenv("FIREBIRD_LOCK");
    std::string pasta = p && *p ? p : "/tmp/firebird";
    while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
    return pasta;
}

std::optional<TravaPresa> procuraTravaPresa(const std::string& pasta) {
    auto achados = varre(pasta);
    // A thread that took the mutex and died is gone for good: the same owner
    // still there a moment later, twice, is no passing state.
    for (int vez = 0; vez < 2 && !achados.empty(); ++vez) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<Achado> ainda;
        for (const auto& a : varre(pasta))
            for (const auto& antes : achados)
                if (a.nome == antes.nome && a.c.dono == antes.c.dono && a.c.palavra == antes.c.palavra)
                    ainda.push_back(a);
        achados = std::move(ainda);
    }
    if (achados.empty()) return std::nullopt;
    return TravaPresa{pasta + "/" + achados.front().nome, achados.front().c.dono};
}

std::string mensagemTravaPresa(const TravaPresa& t, bool nadaAlterado) {
    return "O Firebird desta máquina está travado: o arquivo " + t.arquivo +
           " tem uma trava que um processo que já terminou deixou presa (linha de execução " + std::to_string(t.dono) +
           "), e todo programa do Firebird nesta máquina, inclusive o servidor, espera por ela sem fim." +
           (nadaAlterado ? " Nada foi alterado." : "") +
           " Feche os programas que usam o Firebird nesta máquina e reinicie o servidor do Firebird como root (" +
           comandoReinicio() + "); depois execute novamente.";
}

FirebirdTravado::FirebirdTravado(TravaPresa t, bool nadaAlterado)
    : std::runtime_error(mensagemTravaPresa(t, nadaAlterado)), trava(std::move(t)) {}

void exigeFirebirdLivre(const std::string& host) {
    if (travado) lancaFirebirdTravado();
    if (!pelaPastaDeTravas(host)) return;
    if (auto t = procuraTravaPresa()) throw FirebirdTravado(std::move(*t), true);
}

bool firebirdTravado() { return travado; }

void abandonaPorTrava(TravaPresa t) {
    {
        std::lock_guard<std::mutex> g(travaMutex);
        travaVista = t;
    }
    travado = true;
    throw FirebirdTravado(std::move(t), false);
}

void lancaFirebirdTravado() {
    std::lock_guard<std::mutex> g(travaMutex);
    throw FirebirdTravado(travaVista.value_or(TravaPresa{pastaDeTravas(), 0}), false);
}

void chamadaVigiada(const std::function<void()>& chamada, const std::string& host, std::chrono::milliseconds limite,
                    const std::function<std::optional<TravaPresa>()>& procura) {
    if (travado) lancaFirebirdTravado();
    ChamadaAParte c(chamada);
    while (!c.espera(limite)) {
        if (!procura && !pelaPastaDeTravas(host)) continue;
        auto presa = procura ? procura() : procuraTravaPresa();
        if (!presa || c.espera(std::chrono::milliseconds(0))) continue;
        // The call waits on a mutex nobody will release: it stays behind.
        c.abandona();
        abandonaPorTrava(std::move(*presa));
    }
    c.resultado();
}

}  // namespace fb
