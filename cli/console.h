#pragma once

#include <string>

namespace engine {
class Conversao;
}

namespace cli {

// Directory of the running executable, with its trailing separator.
std::string dirExecutavel(const char* argv0);

// cvtorv --console [--dir DIR] [--fluxo N]: one run, as one press of
// "Executar". Exit status: 0 done without alerts, 3 done with alerts,
// 1 stopped on an error, 2 bad usage.
int console(int argc, char** argv);

// --estado: prints where the database named in ToRv.ini stands; 0, or 1 when
// it cannot be opened.
int estado(engine::Conversao& conv);

}  // namespace cli
