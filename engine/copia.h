// The backup written before an existing database receives its first step.
#pragma once

#include <string>

#include "engine/conexoes.h"
#include "engine/run_ui.h"

namespace engine {

// COPIA in [DATABASE] of ToRv.ini; on unless it is 0.
bool copiaLigada(const std::string& dirExe);

// "<database>.v<versao>.<yyyymmdd-hhmmss>.fbk", beside the database.
std::string nomeCopia(const std::string& database, int versao);

// Writes the backup through the service manager of the database's server
// (the file lands on the server's side), with status "Copiando BD!" and the
// progress of the tables copied. Returns its path; a failure throws the
// server's message and nothing has been changed.
std::string copiaAntes(DataModule1& dm, RunUi& ui, const std::string& database, int versao);

}  // namespace engine
