// A production file in another Firebird major's on-disk structure (a
// database made by Firebird 3 on a system whose engine is Firebird 4's): the
// upgrade on a copy carries it across first. A copy of production, in its own
// structure, is backed up by the engine that reads it and restored by this
// system's engine into the copy the steps run on; the rows of every table and
// the schema are compared before any step. Production's own file is left as it
// was and stays beside it as the previous file after the exchange. Without an
// engine for the file's structure the run is refused before anything.
#pragma once

#include <optional>
#include <string>

#include "db/formato.h"
#include "engine/execucao/contexto.h"
#include "engine/execucao/run_ui.h"

namespace engine::travessia {

// The production file's structure against this system's engine.
struct Formato {
    std::optional<fb::Ods> ods;  // the file's; nullopt: not read here (missing, not readable, a server elsewhere)
    int odsDoSistema = 0;        // the structure this system's engine writes
    std::string motor;           // the engine of this system that reads the file, when not its own ("Engine12")
    bool outro() const { return ods && ods->major != odsDoSistema; }
    // The run carries the file to this system's structure (only forwards:
    // a newer structure is opened by its own engine, as it is).
    bool atravessa() const { return outro() && !motor.empty() && ods->major < odsDoSistema; }
    std::string descreve() const;  // "Firebird 3 (ODS 12.0)"; "" not known
};

// The file's structure, read from its header when it is a file of this machine.
Formato formatoDe(const std::string& banco, const std::string& servidor);

// Refuses (Recusa) a file in another structure that no engine of this system reads.
void exigeMotor(const Formato& f, const std::string& banco);

// What the run is going to do, for the question before it and the run log.
std::string anuncio(const Formato& f, const std::string& banco);

// Leftovers of a crossing cut off, known by name beside the database.
std::string nomeOrigem(const std::string& banco);  // production's copy in its own structure
std::string nomeBackup(const std::string& banco);  // its backup
void removeSobras(const std::string& banco);

struct Resultado {
    int tabelas = 0;
    long long linhas = 0;
    double segundos = 0;
};

// `origem` (production's copy, in its own structure, in use) backed up by its
// engine and restored by this system's into `destino` (which must not exist);
// every table's rows and the schema of both compared. `origem` and the backup
// are removed on the way out, whatever happens. A difference, a failure or a
// signal throws (ErroExecucao, Interrompida); production was not touched.
// `versao`: production's, as the differences name the original.
Resultado atravessa(Contexto& conv, RunUi& ui, const std::string& banco, int versao, const std::string& origem,
                    const std::string& destino);

}  // namespace engine::travessia
