// The program run as a separate process, as a plant's installer runs it.
#pragma once

#include <string>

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

}  // namespace testdb
