// The driver's shutdown marker DESLIGA_TORV.QX, which asks the host
// application to close (created and removed without following links).
#include <sys/stat.h>

#include "engine/condutor/conversao.h"
#include "engine/condutor/marcador.h"
#include "engine/execucao/arquivos_seguros.h"

namespace engine {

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
