// What the main window says about the folder it works on: the database that
// ToRv.ini names, whether it exists, its stored version and the file an undo
// would put back, read without changing anything (as `--estado` reads it).
#pragma once

#include <optional>
#include <string>

namespace engine {

struct Situacao {
    std::string pasta;          // the folder of ToRv.ini, with its separator
    std::string banco;          // as ToRv.ini names it ("" when ToRv.ini cannot be read)
    std::string servidor;       // empty: the embedded engine
    bool existe = false;        // the database's file is there
    std::optional<int> versao;  // OP_PARAM.VER_CV, when read
    // Why ToRv.ini or the database could not be read (the engine's text).
    std::string erro;
    // Left shut by a run that was cut off: what the next run does.
    std::string foraDeUso;
    // The .anterior or complete .fbk that "Restaurar anterior" would put back ("" none).
    std::string restauravel;
};

// Reads ToRv.ini in `dirExe` and attaches to the production database only,
// never creating or writing anything. Errors end up in `erro`.
Situacao leSituacao(const std::string& dirExe);

}  // namespace engine
