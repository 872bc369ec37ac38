// The process ends with its run's status, not waiting on exit handlers.
#include "engine/execucao/encerramento.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CVTORV_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#include <sanitizer/lsan_interface.h>
#define CVTORV_LSAN 1
#endif
#endif

namespace engine {

namespace {
// Longest the flush of the outputs may take before the process ends anyway.
constexpr auto kAteSair = std::chrono::seconds(5);
}  // namespace

void encerraProcesso(int status) {
    // The run has ended: a request to end the process now ends it.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    std::thread([status] {
        std::this_thread::sleep_for(kAteSair);
        ::_exit(status);
    }).detach();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifdef CVTORV_LSAN
    __lsan_do_leak_check();
#endif
    ::_exit(status);
}

}  // namespace engine
