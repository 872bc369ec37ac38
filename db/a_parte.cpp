// A call on a thread of its own, waited for in slices.
#include "db/a_parte.h"

#include <utility>

namespace fb {

// The thread holds its own copy of the shared Estado, so the state outlives this object after
// abandona. Exceptions are caught inside the thread, because one escaping the thread function
// would call std::terminate.
ChamadaAParte::ChamadaAParte(std::function<void()> chamada) : e_(std::make_shared<Estado>()) {
    t_ = std::thread([e = e_, chamada = std::move(chamada)] {
        std::exception_ptr erro;
        try {
            chamada();
        } catch (...) {
            erro = std::current_exception();
        }
        // The error and the end flag are written under the mutex before the notify, so espera's
        // predicate sees both together.
        std::lock_guard<std::mutex> g(e->m);
        e->erro = erro;
        e->terminou = true;
        e->fim.notify_all();
    });
}

ChamadaAParte::~ChamadaAParte() {
    if (t_.joinable()) t_.join();
}

bool ChamadaAParte::espera(std::chrono::milliseconds fatia) {
    std::unique_lock<std::mutex> g(e_->m);
    // The predicate covers spurious wakeups and an end that came before the wait began.
    return e_->fim.wait_for(g, fatia, [&] { return e_->terminou; });
}

void ChamadaAParte::resultado() {
    if (t_.joinable()) t_.join();
    std::exception_ptr erro;
    {
        std::lock_guard<std::mutex> g(e_->m);
        erro = e_->erro;
    }
    if (erro) std::rethrow_exception(erro);
}

void ChamadaAParte::abandona() {
    // Once detached, the destructor no longer joins, and the thread finishes with its own copy of
    // the state.
    if (t_.joinable()) t_.detach();
}

}  // namespace fb
