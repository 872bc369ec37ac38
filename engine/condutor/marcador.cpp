// The name of the shutdown marker DESLIGA_TORV.QX, and the check made on it
// before a run changes anything.
#include "engine/condutor/marcador.h"

#include "engine/execucao/arquivos_seguros.h"

namespace engine {

std::string caminhoMarcador(const std::string& dirExe) { return dirExe + "DESLIGA_TORV.QX"; }

void exigeNomeDoMarcador(const std::string& dirExe) {
    const std::string marca = caminhoMarcador(dirExe);
    const seguro::Tipo t = seguro::tipoDe(marca);
    if (t == seguro::Tipo::Nada || t == seguro::Tipo::Arquivo) return;
    throw seguro::Recusado("Há " + seguro::descreveTipo(t) + " em " + marca +
                           ", o nome do arquivo que pede ao TORV para fechar: o CVTORV não o segue nem o substitui. "
                           "Remova-o (confira antes quem o criou) e execute novamente; nada foi alterado.");
}

}  // namespace engine
