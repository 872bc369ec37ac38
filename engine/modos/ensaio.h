// A rehearsal: the whole upgrade run on a restored copy of the production
// database (and of the security database), which is dropped afterwards.
// Production is only read, through a backup.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/run_ui.h"

namespace engine {

struct ResultadoEnsaio {
    std::optional<std::vector<std::string>> alertas;  // as the run would give them
    double segundos = 0;                              // the run on the copy, backup and restore apart
};

// `dirExe` as for a run (ToRv.ini, QXPLENUC.FDB). Questions go to `ui` as in
// a real run; refusals and errors pass through after the copies are dropped.
ResultadoEnsaio ensaio(const std::string& dirExe, RunUi& ui);

}  // namespace engine
