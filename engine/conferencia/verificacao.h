// cvtorv --console --verificar: the production database named in ToRv.ini
// against the schema of its stored version, read only (one read-only
// transaction at a time, nothing written to the database or beside it; the
// run log gets one line), safe while the host application is attached.
#pragma once

#include <string>
#include <vector>

#include "engine/ajustes/conexoes.h"
#include "engine/execucao/run_ui.h"

namespace engine::conferencia {

struct Verificacao {
    std::string banco;
    int versao = 0;
    std::vector<std::string> diferencas;  // empty: exactly the version's schema
    std::vector<std::string> fontes;      // each differing source whole, as a unified diff of its lines
    std::string formato;                  // the file's on-disk structure, "Firebird 3 (ODS 12.0)"
};

// Errors (settings, the database that does not open, a version this program
// does not know) throw, with a Portuguese text.
Verificacao verifica(RunUi& ui, DataModule1& dm);

// "O banco de dados X é exatamente o esquema da versão N." or the first line
// of the list of differences.
std::string descreve(const Verificacao& v);
// The structure of an attached database, as the engine reports it.
std::string formatoDe(fb::Attachment& db);
// "Formato do arquivo: Firebird 3 (ODS 12.0)."
std::string descreveFormato(const Verificacao& v);

}  // namespace engine::conferencia
