// Ending a run on a signal: SIGINT, SIGTERM and SIGHUP cancel the running
// statement through the client library and make the run stop at its next
// check, cleaned up, instead of the process dying mid-statement.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace engine {

// The run stopped on a request to end; the text is "Conversão interrompida no passo N.".
class Interrompida : public std::runtime_error {
public:
    explicit Interrompida(int passo);
    int passo;
};

// Installs the handlers (once per process). `aviso` runs on a watcher thread
// after each request, when the front end must wake up (e.g. close a dialog).
void instalaInterrupcao(std::function<void()> aviso = {});

// What a handler asks for, callable from any thread but a signal handler.
void pedeInterrupcao();
bool interrupcaoPedida();
void esqueceInterrupcao();  // for a process that goes on after an interrupted run

}  // namespace engine
