// The way back after an upgrade: the previous file kept by the exchange
// (newest "<db>.v<ver>.<stamp>.anterior"), otherwise the newest backup
// ("<db>.v<ver>.<stamp>.fbk") restored through the service manager under a
// temporary name, goes back into production's place in one exchange. The
// file it replaces is never destroyed: it stays as "<db>.<stamp>.desfeito".
#pragma once

#include <string>

#include "engine/execucao/run_ui.h"

namespace engine {

struct Restauracao {
    std::string origem;    // the .anterior or .fbk put back
    std::string desfeito;  // where the replaced file stays
};

// `dirExe` as for a run (ToRv.ini). Other attachments are asked about
// (Pergunta::OutrasConexoes); a refusal throws Recusa and changes nothing.
Restauracao restaura(const std::string& dirExe, RunUi& ui);

}  // namespace engine
