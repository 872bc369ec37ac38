// The backup written before an existing database receives its first step.
#pragma once

#include <string>
#include <vector>

#include "engine/execucao/conexoes.h"
#include "engine/execucao/run_ui.h"

namespace engine {

class Registro;

// COPIA in [DATABASE] of ToRv.ini: the way back a run keeps.
enum class Copia {
    Padrao,   // none or any other value: on a copy where possible, else in place after a .fbk backup
    Fbk,      // "FBK": in place, after a .fbk backup
    Nenhuma,  // "0": in place, no backup
};
Copia copiaPedida(const std::string& dirExe);
bool copiaLigada(const std::string& dirExe);  // a way back is kept (COPIA is not 0)

// "<database>.v<versao>.<yyyymmdd-hhmmss>.fbk", beside the database.
std::string nomeCopia(const std::string& database, int versao);

// The name a backup has while it is written: the final name with this
// suffix. Only a backup the service reported complete loses it.
inline constexpr const char* kSufixoParcial = ".parcial";

// Backups of `database` that runs of this tool left unfinished (recognised by
// their name, beside the database), removed; returns those removed.
std::vector<std::string> removeCopiasParciais(const std::string& database);

// Writes the backup through the service manager of the database's server
// (the file lands on the server's side), with status "Copiando BD!" and the
// progress of the tables copied. Where this machine sees the folder: first
// the leftovers of earlier runs go, the free space is checked, the file is
// written under its partial name with the database's owner and mode and
// renamed when complete. Returns its path; a failure, a signal or a service
// that stops answering throws, and nothing has been changed.
std::string copiaAntes(DataModule1& dm, RunUi& ui, const std::string& database, int versao,
                       Registro* registro = nullptr);

}  // namespace engine
