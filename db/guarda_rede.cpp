// A limit on how long the client library waits for a server's answer.
#include "db/guarda_rede.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace fb {

namespace {

using Relogio = std::chrono::steady_clock;

// The sockets of the internet families this process has open, as (fd, inode).
std::set<std::pair<int, unsigned long>> socketsDeRede() {
    std::set<std::pair<int, unsigned long>> r;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return r;
    std::vector<int> fds;
    while (const dirent* e = ::readdir(d)) {
        char* fim = nullptr;
        const long fd = std::strtol(e->d_name, &fim, 10);
        if (fim != e->d_name && *fim == '\0') fds.push_back(static_cast<int>(fd));
    }
    ::closedir(d);
    for (int fd : fds) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) continue;
        if (a.ss_family == AF_INET || a.ss_family == AF_INET6) r.insert({fd, static_cast<unsigned long>(st.st_ino)});
    }
    return r;
}

// Shuts down the sockets not in `antes`; true when there was one.
bool cortaAlemDe(const std::set<std::pair<int, unsigned long>>& antes) {
    bool alguma = false;
    for (const auto& s : socketsDeRede())
        if (!antes.count(s)) {
            ::shutdown(s.first, SHUT_RDWR);
            alguma = true;
        }
    return alguma;
}

}  // namespace

GuardaDeRede::GuardaDeRede(std::chrono::milliseconds limite, std::function<bool()> parar,
                           std::chrono::milliseconds ate_parar)
    : limite_(limite),
      ateParar_(ate_parar),
      parar_(std::move(parar)),
      antes_(socketsDeRede()),
      desde_(Relogio::now().time_since_epoch().count()) {
    vigia_ = std::thread([this] { vigia(); });
}

GuardaDeRede::~GuardaDeRede() {
    {
        std::lock_guard<std::mutex> g(m_);
        fim_ = true;
    }
    acorda_.notify_all();
    vigia_.join();
}

void GuardaDeRede::vivo() { desde_ = Relogio::now().time_since_epoch().count(); }

void GuardaDeRede::vigia() {
    std::unique_lock<std::mutex> g(m_);
    while (!fim_ && !cortou_) {
        acorda_.wait_for(g, std::chrono::milliseconds(100));
        if (fim_) break;
        const auto parado = Relogio::now() - Relogio::time_point(Relogio::duration(desde_.load()));
        if (parado > limite_) {
            corta();
        } else if (parado > ateParar_ && parar_ && parar_()) {
            porParar_ = true;
            corta();
        }
    }
}

// Only the connections opened since the guard began: those of this action.
// Said before it is done: the call returns as soon as its socket is shut.
void GuardaDeRede::corta() {
    cortou_ = true;
    cortaAlemDe(antes_);
}

namespace {
std::mutex alheiasMutex;
std::set<std::pair<int, unsigned long>> alheias;
}  // namespace

void notaConexoesAlheias() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        std::lock_guard<std::mutex> g(alheiasMutex);
        alheias = socketsDeRede();
    });
}

bool cortaConexoes() {
    std::lock_guard<std::mutex> g(alheiasMutex);
    if (!cortaAlemDe(alheias)) return false;
    static std::once_flag uma;
    std::call_once(uma, [] {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::lock_guard<std::mutex> g(alheiasMutex);
                cortaAlemDe(alheias);
            }
        }).detach();
    });
    return true;
}

}  // namespace fb
