// Preloaded into the program by the tests of its end: an exit handler that
// never returns, as the client library's shut-down does when it meets a
// mutex a killed process left held.
#include <unistd.h>

#include <cstdlib>

namespace {

void nuncaVolta() {
    for (;;) ::pause();
}

struct Registra {
    Registra() { std::atexit(nuncaVolta); }
} registra;

}  // namespace
