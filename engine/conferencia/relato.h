// The check of --verificar said through a front end (the window's
// "Verificar esquema"): the status while it reads and its outcome, then one
// message with the differences as a list. Changes nothing, as verifica().
#pragma once

#include "engine/conferencia/verificacao.h"

namespace engine::conferencia {

// Errors throw as in verifica(); a request to end the process (a signal)
// that arrives meanwhile, or closes the message, throws Interrompida.
Verificacao relata(RunUi& ui, DataModule1& dm);

// The message: descreve(v), then one line per difference (a list of the
// message box: two blanks before each).
std::string textoDaMensagem(const Verificacao& v);

}  // namespace engine::conferencia
