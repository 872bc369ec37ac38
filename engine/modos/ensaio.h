// A rehearsal: the whole upgrade run on a restored copy of the production
// database (and of the security database), which is dropped afterwards.
// Production is only read, through a backup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/run_ui.h"
#include "engine/modos/roteiro_ensaio.h"

namespace engine {

struct ResultadoEnsaio {
    std::optional<std::vector<std::string>> alertas;  // as the run would give them
    double segundos = 0;                              // the run on the copy, backup and restore apart
    std::optional<ArquivosRoteiro> arquivos;          // the script and summary written
};

// `dirExe` as for a run (ToRv.ini, QXPLENUC.FDB). Questions go to `ui` as in
// a real run; refusals and errors pass through after the copies are dropped.
// With `roteiro`, the script of what ran and the summary are written (see
// RoteiroEnsaio); its files are created before anything is copied, and
// removed when the rehearsal does not end.
ResultadoEnsaio ensaio(const std::string& dirExe, RunUi& ui, const std::string& roteiro = "");

}  // namespace engine
