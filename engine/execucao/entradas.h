// The driver's entry points for what is done besides the press of
// "Executar": reading the settings, a whole run on a file already chosen (a
// rehearsal's copy), and the run's context for work outside a run (an undo).
// The units that need them include this, never the driver: declared here,
// below every unit, and defined by the driver (engine/condutor/entradas.cpp).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/conexoes.h"
#include "engine/execucao/contexto.h"
#include "engine/execucao/ouvinte.h"
#include "engine/execucao/registro.h"
#include "engine/execucao/run_ui.h"

namespace engine {

// Reads ToRv.ini of `dm.dirExe` as a run does: the server and credentials go
// to `dm`; returns the database's path. Errors pass through.
std::string leConfiguracao(RunUi& ui, DataModule1& dm);
// The same, its warnings (keys it does not know) also written to `registro`.
std::string leConfiguracao(RunUi& ui, DataModule1& dm, Registro& registro);

struct ResultadoConversao {
    std::optional<std::vector<std::string>> alertas;  // as the run gave them
    std::optional<std::string> cancelamento;          // declined at a question: what was found
};

// A whole run on `banco`, with the settings already in `dm` (ToRv.ini is not
// read), in place for `motivo` (a rehearsal: the file is itself a copy);
// `ouvinte`, when given, follows the run.
ResultadoConversao converteNoArquivo(RunUi& ui, DataModule1& dm, const std::string& banco, const std::string& motivo,
                                     OuvinteExecucao* ouvinte = nullptr);

// Steps 1..ate applied one by one, without their gates, on `banco`, already
// open as `dm`'s production connection; the security database's statements
// are left out (they are not part of the schema). `depoisDoPasso(n)` after
// each step. Errors pass through.
void aplicaPassosNoArquivo(RunUi& ui, DataModule1& dm, const std::string& banco, int ate,
                           const std::function<void(int)>& depoisDoPasso);

// The run's context outside a run, for work that may finish what a run cut
// off left (the security database's statements of an exchange).
std::unique_ptr<Contexto> contextoForaDeExecucao(RunUi& ui, DataModule1& dm);

}  // namespace engine
