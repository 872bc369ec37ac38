// The engine's own check of a database's pages, through the service manager
// (online validation: the tables' data, pointer and index pages, also while
// other clients are attached), bounded as every service call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/servicos.h"

namespace fb {

struct Validacao {
    std::vector<std::string> relatorio;  // the service's lines, as they came
    std::vector<std::string> erros;      // those that report errors
    bool ok() const { return erros.empty(); }
};

// Validates p.database. A service that fails throws fb::Error; errors found
// in the pages are returned, not thrown. `esperaTrava`: seconds to wait for a
// table another attachment is writing before it is left unread (reported as
// an error of its own); unset, the engine's default (10 s).
Validacao valida(const Params& p, const EsperaServico& espera = {}, std::optional<unsigned> esperaTrava = {});

}  // namespace fb
