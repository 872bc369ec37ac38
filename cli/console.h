// cvtorv --console and its companions (--estado, --verificar): the entry points.
#pragma once

#include <string>

#include "cli/opcoes.h"

namespace engine {
class DataModule1;
class RunUi;
}  // namespace engine

namespace cli {

// Directory of the running executable, with its trailing separator.
std::string dirExecutavel(const char* argv0);

// cvtorv --console: one run, as one press of "Executar", in the folder found
// from --dir, the executable's folder or the one the window remembered.
// Exit status: 0 done without alerts, 3 done with alerts, 1 stopped on an
// error (or no folder), 2 bad usage.
int console(const Opcoes& opcoes, const std::string& dirExe);

// --estado: prints where the database named in ToRv.ini stands; 0, or 1 when
// it cannot be opened.
int estado(engine::RunUi& ui, engine::DataModule1& dm);

// --verificar: the database named in ToRv.ini against the schema of its
// stored version; 0 equal, 4 different (one line per difference), 1 on errors.
int verificar(engine::RunUi& ui, engine::DataModule1& dm);

}  // namespace cli
