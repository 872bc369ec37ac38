// What a run checks at the driver's named points: before the first step, the
// database against its stored version's schema (listed with the other
// findings before the run); after the last step, the end state against the
// last version's schema; and the pages, on a copy before it takes
// production's place, in place after the last step. Everything found goes to
// the run log; the driver decides what it means for the run.
#pragma once

#include <string>
#include <vector>

#include "db/firebird.h"
#include "db/servicos.h"

namespace engine {
class Registro;
}

namespace engine::conferencia {

// Before the first step: the differences of `db` from version `versao`'s
// schema, recorded in the run log. Returns the section of the list before the
// run ("" when the database is exactly that schema).
std::string antesDosPassos(fb::Attachment& db, int versao, Registro& registro);

// After the last step: the differences from the last version's schema,
// recorded in the run log (with the words of esquemaConferido() when none).
std::vector<std::string> depoisDosPassos(fb::Attachment& db, Registro& registro);
std::string esquemaConferido();

// The pages of p.database checked by the engine through the service manager;
// the outcome goes to the run log.
struct Paginas {
    std::vector<std::string> relatorio, erros;
    bool ok() const { return erros.empty(); }
};
Paginas validaPaginas(const fb::Params& p, const fb::EsperaServico& espera, Registro& registro);

// Writes the report as a new file "<arquivo>.validacao.txt" (never following a
// link or replacing a file); returns its path, or "" when it could not be written.
std::string guardaRelatorio(const std::string& arquivo, const Paginas& v);

}  // namespace engine::conferencia
