// One run per database at a time. A run holds an attachment of its own whose
// process name marks it (machine, process, user); another run that finds an
// older such attachment on the server refuses before it changes anything.
#pragma once

#include <stdexcept>
#include <string>

#include "db/firebird.h"

namespace engine {

class OutraExecucao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal when another program has the file open (the embedded engine
// opens a file for one process only), naming the program where it can be seen.
std::string arquivoEmUso(const std::string& arquivo);

class ExecucaoUnica {
public:
    // Attaches with the mark and looks for older runs; throws OutraExecucao
    // naming where the other run is.
    static ExecucaoUnica toma(const fb::Params& banco);
    void solta() { marca_.close(); }

    // "CVTORV|<machine>|<pid>|<user>", as the server lists it.
    static std::string marcaDestaExecucao();
    // Whether a listed program name is the mark of a run of this tool.
    static bool ehMarca(const std::string& programa);

private:
    fb::Attachment marca_;
};

}  // namespace engine
