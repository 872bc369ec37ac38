// A TCP relay between the client library and the local server that can stop
// relaying: both ends stay connected and nothing more passes either way, as
// with a server frozen or a link that drops everything.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace testdb {

// A connection to the server as the tests reach it: each address of the name
// localhost in turn (127.0.0.1 or ::1), port 3050; -1 when none answers.
int conectaAoServidor();

class ProxyCongelavel {
public:
    // Relays to the server at "localhost", port 3050, and stops relaying once
    // `ate` bytes came back from the server (0: nothing ever comes back), or
    // when told to.
    explicit ProxyCongelavel(size_t ate);
    ~ProxyCongelavel();
    ProxyCongelavel(const ProxyCongelavel&) = delete;
    ProxyCongelavel& operator=(const ProxyCongelavel&) = delete;

    // "127.0.0.1/<port>": the host of a connection string through the relay.
    std::string host() const;
    bool congelado() const { return congelado_; }
    void congela() { congelado_ = true; }

private:
    void roda();
    int escuta_ = -1;
    int porta_ = 0;
    const size_t ate_;
    size_t vindos_ = 0;
    std::atomic<bool> congelado_{false}, fim_{false};
    struct Par {
        int cliente, servidor;
    };
    std::vector<Par> pares_;
    std::thread t_;
};

}  // namespace testdb
