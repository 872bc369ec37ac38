// The command line, one table for the window and the console. A new option is
// a row of the table in opcoes.cpp and a field here.
#pragma once

#include <optional>
#include <string>

namespace cli {

struct Opcoes {
    bool console = false;  // --console, or an option only the console has
    std::optional<std::string> dir;
    std::optional<int> fluxo;
    std::optional<int> versao;
    bool estado = false;
    bool verificar = false;
    bool forcar = false;
    bool ensaio = false;
    std::optional<std::string> sql;  // --sql: the rehearsal's script (only with --ensaio)
    bool restaurar = false;
};

struct Leitura {
    Opcoes opcoes;
    // Set when the program ends here: 0 after --help or --version, 2 for bad usage.
    std::optional<int> saida;
};

// Reads argv. Help, version and usage errors are printed here (errors in
// Portuguese on standard error, followed by the usage).
Leitura leOpcoes(int argc, char** argv);

// The usage text of --help, made from the table.
std::string textoAjuda();

}  // namespace cli
