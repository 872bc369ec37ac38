// The client library waits for a server's answer without a limit of its own:
// a server that stops answering at the network level (a frozen process, a
// link that drops everything) would hold a call for ever. A guard watches the
// calls of one service action through a server and, when one has not returned
// in time, shuts down the connections opened since the guard began, so that
// the library returns with a network error.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace fb {

class GuardaDeRede {
public:
    // `limite`: how long a call may go without returning. `parar` (called from
    // the guard's own thread): true once the run is to end; a call that then
    // takes more than `ate_parar` is cut as well.
    GuardaDeRede(std::chrono::milliseconds limite, std::function<bool()> parar,
                 std::chrono::milliseconds ate_parar = std::chrono::seconds(3));
    ~GuardaDeRede();
    GuardaDeRede(const GuardaDeRede&) = delete;
    GuardaDeRede& operator=(const GuardaDeRede&) = delete;

    void vivo();  // a call has returned
    // The connections were cut; `porParar`: because the run was to end.
    bool cortou() const { return cortou_; }
    bool porParar() const { return porParar_; }

private:
    void vigia();
    void corta();

    const std::chrono::milliseconds limite_, ateParar_;
    const std::function<bool()> parar_;
    std::set<std::pair<int, unsigned long>> antes_;  // (fd, inode) of the sockets open at the start
    std::atomic<std::chrono::steady_clock::rep> desde_;
    std::atomic<bool> cortou_{false}, porParar_{false};
    std::mutex m_;
    std::condition_variable acorda_;
    bool fim_ = false;
    std::thread vigia_;
};

// The connections to servers made from now on are the library's: the sockets
// open before (a display's, say) are noted here, once, before the first attach.
void notaConexoesAlheias();

// Shuts down every connection to a server of this process and, when there
// was one, from now on each new one at once (within 0.1 s): every call of the
// library through a server then ends with a network error. For a run that was
// asked to end and whose server does not answer; the servers roll back what
// was not committed. False: there was no connection to cut.
bool cortaConexoes();

}  // namespace fb
