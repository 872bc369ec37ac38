// The schema an undisturbed run leaves at each version (the baseline script,
// then steps 1..N on an empty database), as the program carries it: built at
// build time by construcao.h's builder and checked against a fresh build by
// the tests. No server, network or file is needed to know it.
#pragma once

#include "engine/conferencia/esquema.h"

namespace engine::conferencia {

// Whether this program carries the schemas (the build tool that makes them does not).
bool temReferencia();

// Version `versao` (0..45); std::out_of_range for another, std::runtime_error
// when the program carries none.
const Esquema& esperado(int versao);

}  // namespace engine::conferencia
