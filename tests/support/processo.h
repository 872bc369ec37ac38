// The program run as a separate process, as a plant's installer runs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testdb {

struct Saida {
    int status;  // the exit status
    std::string out, err;
};

// Runs a shell command line with standard input from /dev/null and standard
// output through a pipe (not a terminal); standard error is kept apart.
Saida rodaComando(const std::string& comando);

// The program with these arguments.
Saida roda(const std::string& args);

// "setpriv … <program>": the program run as user nobody. A build folder out
// of nobody's reach (under /root) gives a copy of the program in the test
// data folder.
std::string comoNobody();

// The program started in the background, standard input from /dev/null and
// its output in files (a pipe would be a terminal for nobody either).
struct Fundo {
    // `ambiente`: "NOME=valor" entries added to the program's environment.
    Fundo(const std::string& pasta, const std::vector<std::string>& args,
          const std::vector<std::string>& ambiente = {});
    ~Fundo();      // a program still running is killed
    int espera();  // the exit status; -signal when a signal ended it
    // The same, waiting no longer than `segundos`; nullopt while it still runs.
    std::optional<int> esperaPor(int segundos);
    // Waits (up to 24 s) until the output shows `texto`; false when the
    // program ended first without it.
    bool esperaSaida(const std::string& texto);
    std::string saida() const;
    std::string erros() const;
    int pid = -1;
    std::string out, err;
};

}  // namespace testdb
