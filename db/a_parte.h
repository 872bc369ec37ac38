// A call run on a thread of its own while the caller's thread keeps doing
// something between waits: processing the window's events, reporting, asking
// for a cancel, looking for a stuck lock. The caller waits in slices and
// takes the call's outcome at the end, or leaves the call behind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fb {

class ChamadaAParte {
public:
    explicit ChamadaAParte(std::function<void()> chamada);
    // Waits for the call's end unless it was left behind.
    ~ChamadaAParte();
    ChamadaAParte(const ChamadaAParte&) = delete;
    ChamadaAParte& operator=(const ChamadaAParte&) = delete;

    // Waits at most `fatia`: true once the call has ended.
    bool espera(std::chrono::milliseconds fatia);
    // After the end: the call's error, if it had one, thrown here.
    void resultado();
    // Gives up on a call that may never end: its thread goes on alone.
    void abandona();

private:
    // Shared with the call's thread, which may outlive this object when left behind.
    struct Estado {
        std::mutex m;
        std::condition_variable fim;
        bool terminou = false;
        std::exception_ptr erro;
    };
    std::shared_ptr<Estado> e_;
    std::thread t_;
};

}  // namespace fb
