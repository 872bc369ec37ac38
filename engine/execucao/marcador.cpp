// The shutdown marker DESLIGA_TORV.QX that asks the host application to close.
#include "engine/execucao/marcador.h"
#include "engine/execucao/conversao.h"

#include <sys/stat.h>

#include "engine/ajustes/arquivos_seguros.h"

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

void Conversao::desliga(bool liga) {
    const std::string marca = caminhoMarcador(dm_.dirExe);
    if (liga) {
        // A marker already there (a run cut off, or put by hand) is left as it is.
        if (seguro::tipoDe(marca) == seguro::Tipo::Arquivo) return;
        // Created new, never through a link: the database's owner and mode.
        seguro::criaNovo(marca, seguro::donoDoBanco(vgb_dirBD));
        criouMarcador_ = true;
    } else {
        criouMarcador_ = false;
        // Only a plain file goes (a link is not this tool's to remove), and
        // only while the name still holds it.
        struct stat st {};
        if (::lstat(marca.c_str(), &st) == 0 && S_ISREG(st.st_mode)) seguro::removeSeFor(marca, st);
    }
}

}  // namespace engine
