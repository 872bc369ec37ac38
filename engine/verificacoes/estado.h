// Where a database stands, read without running anything: what
// `cvtorv --console --estado` prints.
#pragma once

#include <string>
#include <vector>

#include "engine/ajustes/conexoes.h"
#include "engine/execucao/run_ui.h"
#include "engine/verificacoes/outras_conexoes.h"

namespace engine {

struct Estado {
    std::string banco, servidor, usuario;  // as ToRv.ini names them (server empty: embedded)
    std::string versaoServidor;            // the engine's version, e.g. "3.0.11"
    // The file's on-disk structure ("Firebird 3 (ODS 12.0)"), with what a run
    // does about it when it is another major's; "" not known.
    std::string formato;
    // Set when no engine of this system reads the file: what to install. Nothing else is read then.
    std::string semMotor;
    int versao = 0;                    // OP_PARAM.VER_CV
    std::vector<int> pendentes;        // the steps a run would apply, in order
    std::vector<ConexaoAtiva> outras;  // other attachments to the database
    // Set when a run cut off left the database shut: what the next run does.
    // Nothing else is read then.
    std::string foraDeUso;
    // Set when another program has the file open (embedded): who. Nothing else is read then.
    std::string emUso;
    // What a run cut off after its exchange left for the next run to finish.
    std::string pendente;
};

// Reads ToRv.ini and attaches to the production database only (never the
// security database, never creating anything). Errors pass through.
Estado leEstado(RunUi& ui, DataModule1& dm);
// The same with the settings already in `dm` and `banco` as ToRv.ini names it.
Estado leEstado(DataModule1& dm, const std::string& banco);

}  // namespace engine
