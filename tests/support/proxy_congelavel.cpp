/*
 * Relays TCP between clients on a loopback port and the server on localhost port 3050, using one
 * background thread that polls the listening socket and every open pair. Bytes coming back from
 * the server are counted. Once they reach the limit, or congela() is called, only the listening
 * socket is watched, so pairs stay connected while nothing passes either way.
 */
#include "tests/support/proxy_congelavel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testdb {

int conectaAoServidor() {
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (::getaddrinfo("localhost", "3050", &dica, &lista) != 0) return -1;
    int fd = -1;
    // Takes the first address that connects; a socket whose connect fails is closed before the
    // next address is tried.
    for (addrinfo* a = lista; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(lista);
    return fd;
}

ProxyCongelavel::ProxyCongelavel(size_t ate) : ate_(ate) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The zeroed port makes bind pick a free one, which getsockname then reads back into `a`.
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(escuta_, 8) != 0 ||
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        throw std::runtime_error("relay: no port on 127.0.0.1");
    porta_ = ntohs(a.sin_port);
    congelado_ = ate_ == 0;
    t_ = std::thread([this] { roda(); });
}

ProxyCongelavel::~ProxyCongelavel() {
    // The thread sees this within one 50 ms poll timeout, so join does not hang.
    fim_ = true;
    t_.join();
    for (const auto& p : pares_)
        if (p.cliente >= 0) {
            ::close(p.cliente);
            ::close(p.servidor);
        }
    ::close(escuta_);
}

std::string ProxyCongelavel::host() const { return "127.0.0.1/" + std::to_string(porta_); }

void ProxyCongelavel::roda() {
    char buf[16384];
    while (!fim_) {
        // Entries are the listening socket, then the client and server of each pair in pares_
        // order, so entry i belongs to pair (i - 1) / 2. Pairs accepted below join only in the
        // next round, which keeps that mapping valid. Closed pairs give -1 entries, which poll
        // ignores.
        std::vector<pollfd> fds{{escuta_, POLLIN, 0}};
        if (!congelado_)
            for (const auto& p : pares_) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, POLLIN, 0});
            }
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            const int c = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                const int s = conectaAoServidor();
                if (s < 0) ::close(c);
                else pares_.push_back({c, s});
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Par& p = pares_[(i - 1) / 2];
            // The pair may already have been closed through its other fd earlier in this pass.
            if (p.cliente < 0) continue;
            const bool doServidor = fds[i].fd == p.servidor;
            const ssize_t lidos = ::read(fds[i].fd, buf, sizeof buf);
            if (lidos <= 0) {
                // one side closed: the other follows (poll skips the pair from now on)
                ::close(p.cliente);
                ::close(p.servidor);
                p.cliente = p.servidor = -1;
                continue;
            }
            size_t passa = static_cast<size_t>(lidos);
            if (doServidor) {
                // Example: limit 100, 90 bytes already passed, 30 read: only 10 are written, the
                // count becomes 100 and the relay freezes. Reaching the limit exactly also
                // freezes.
                if (vindos_ + passa >= ate_) {
                    passa = ate_ - vindos_;
                    congelado_ = true;
                }
                vindos_ += passa;
            }
            for (size_t feito = 0; feito < passa;) {
                const ssize_t w = ::write(doServidor ? p.cliente : p.servidor, buf + feito, passa - feito);
                if (w <= 0) break;
                feito += static_cast<size_t>(w);
            }
            // Stops at once, so no other fd of this pass relays anything after the freeze.
            if (congelado_) break;
        }
    }
}

}  // namespace testdb
