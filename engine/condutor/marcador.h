// Where the shutdown marker goes, and the check made before a run changes
// anything that the tool may create it there.
#pragma once

#include <string>

namespace engine {

// "<dir>DESLIGA_TORV.QX".
std::string caminhoMarcador(const std::string& dirExe);

// A link, a folder or anything but a plain file at the marker's name is
// refused (seguro::Recusado) before the run changes anything: step 25 could
// not create the marker there.
void exigeNomeDoMarcador(const std::string& dirExe);

}  // namespace engine
