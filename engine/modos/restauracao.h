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

// The file an undo of `banco` would put back: the newest .anterior, else the
// newest (complete) .fbk; "" when there is none.
std::string aRestaurar(const std::string& banco);

// `dirExe` as for a run (ToRv.ini). Other attachments are asked about
// (Pergunta::OutrasConexoes); a refusal throws Recusa and changes nothing.
// `confirmada`: the file the user agreed to put back; another one found now
// is refused.
Restauracao restaura(const std::string& dirExe, RunUi& ui, const std::string& confirmada = "");

}  // namespace engine
