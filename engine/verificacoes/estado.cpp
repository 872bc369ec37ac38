#include "engine/verificacoes/estado.h"

#include "db/propriedades.h"
#include "engine/modos/conversao_copia.h"

namespace engine {

Estado leEstado(Conversao& conv) {
    DataModule1& dm = conv.dm();
    conv.leINI();
    Estado e;
    e.banco = conv.vgb_dirBD;
    e.servidor = dm.credenciais.servidor;
    e.usuario = dm.credenciais.usuario;

    dm.fechaPrincipal();
    dm.databasePrincipal = conv.vgb_dirBD;
    e.foraDeUso = foraDeUsoPorExecucaoInterrompida(conv.vgb_dirBD);
    try {
        dm.abrePrincipal();
    } catch (const fb::Error& erro) {
        if (e.foraDeUso.empty() || !fb::foraDeUso(erro)) throw;
        return e;
    }
    e.foraDeUso.clear();  // in use: what is left to tidy up is no concern of its users
    try {
        e.versao = conv.getVerTORV();
        const fb::Result r =
            dm.conPrincipal.query("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB$DATABASE");
        e.versaoServidor = r.first("V").value_or("");
        // A run applies every step above the stored version (see Conversao::executa).
        for (int n = e.versao + 1; n <= steps::kUltimaVersao; ++n) e.pendentes.push_back(n);
        e.outras = outrasConexoes(dm.conPrincipal);
    } catch (...) {
        dm.fechaPrincipal();
        throw;
    }
    dm.fechaPrincipal();
    return e;
}

}  // namespace engine
