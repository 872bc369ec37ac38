// --estado: where a database stands, read without running anything.
#include "engine/verificacoes/estado.h"

#include "db/formato.h"
#include "db/propriedades.h"
#include "engine/execucao/entradas.h"
#include "engine/execucao/execucao_unica.h"
#include "engine/modos/conversao_copia.h"
#include "engine/modos/travessia.h"
#include "engine/verificacoes/caminho_banco.h"
#include "engine/verificacoes/preflight.h"

namespace engine {

// Reads the database named by the configuration, then does the same as the overload below.
Estado leEstado(RunUi& ui, DataModule1& dm) { return leEstado(dm, leConfiguracao(ui, dm)); }

Estado leEstado(DataModule1& dm, const std::string& banco) {
    Estado e;
    e.banco = banco;
    e.servidor = dm.credenciais.servidor;
    e.usuario = dm.credenciais.usuario;

    // Closed before the name changes, so that the attach below opens `banco` and not a database
    // opened earlier.
    dm.fechaPrincipal();
    dm.databasePrincipal = banco;
    // The marks of an interrupted run are read from the disk before any attach.
    e.foraDeUso = foraDeUsoPorExecucaoInterrompida(banco);
    e.pendente = pendenteDeExecucaoInterrompida(banco);
    const travessia::Formato f = travessia::formatoDe(banco, dm.credenciais.servidor);
    e.formato = f.descreve();
    if (f.atravessa())
        e.formato += "; uma conversão o leva ao formato do " + fb::firebirdDoOds({f.odsDoSistema, 0}) + " numa cópia";
    else if (f.outro() && !f.motor.empty()) e.formato += ", aberto pelo motor desse Firebird";
    try {
        dm.abrePrincipal();
    } catch (const fb::Error& erro) {
        // The engine refused the on-disk structure: the state holds the structure found and the
        // explanation, and no version is read.
        if (const auto r = fb::odsRecusado(erro)) {
            e.formato = fb::descreveFormato(r->encontrado);
            e.semMotor = formatoRecusado(erro, banco);
            return e;
        }
        // Held open elsewhere: only who holds the file is reported.
        if (erro.openedElsewhere()) {
            e.emUso = arquivoEmUso(banco);
            return e;
        }
        // Only a database marked out of use by an interrupted run, refused for that reason, ends
        // here as a state; every other error goes to the caller.
        if (e.foraDeUso.empty() || !fb::foraDeUso(erro)) throw;
        return e;
    }
    e.foraDeUso.clear();  // in use: what is left to tidy up is no concern of its users
    try {
        e.versao = leVersaoGravada(dm.conPrincipal).efetiva();
        const fb::Result r =
            dm.conPrincipal.query("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB$DATABASE");
        e.versaoServidor = r.first("V").value_or("");
        // Read from the attached database only when the file's format could not be described
        // before attaching.
        if (e.formato.empty()) {
            const fb::Result o =
                dm.conPrincipal.query("SELECT MON$ODS_MAJOR AS MA, MON$ODS_MINOR AS MI FROM MON$DATABASE");
            e.formato =
                fb::descreveFormato({std::stoi(o.first("MA").value_or("0")), std::stoi(o.first("MI").value_or("0"))});
        }
        // A run applies every step above the stored version (see Conversao::executa).
        for (int n = e.versao + 1; n <= steps::kUltimaVersao; ++n) e.pendentes.push_back(n);
        e.outras = outrasConexoes(dm.conPrincipal);
    } catch (...) {
        // Closed on any failure before rethrowing, so the main connection is never left open.
        dm.fechaPrincipal();
        throw;
    }
    // Closed on success too, which leaves the connection as the error paths leave it.
    dm.fechaPrincipal();
    return e;
}

}  // namespace engine
