// The required constraints of the steps against a database: whether one is in
// place in its final form, which rows would refuse it, and how both read in
// the alerts and in the list shown before a run.
#pragma once

#include <string>
#include <vector>

#include "db/firebird.h"
#include "steps/catalogue.h"

namespace engine {

// The name dependencies use: the constraint, or "TABLE.COLUMN" for a NOT NULL.
std::string chaveDe(const steps::Restricao& r);

// In place as the step makes it: same kind, columns and rules (NOT NULL: on the column).
bool restricaoPresente(fb::Attachment& con, const steps::Restricao& r);

// A constraint of that name on the table, whatever its form.
bool haRestricaoComNome(fb::Attachment& con, const steps::Restricao& r);

struct Recusadas {
    std::vector<std::string> valores;  // each refused key as "v1/v2 (n linhas)"
    bool vazia() const { return valores.empty(); }
};

// The rows that would refuse it now (antesDoPasso: as the step would find them).
Recusadas linhasRecusadas(fb::Attachment& con, const steps::Restricao& r, bool antesDoPasso);
// The query that finds them ("" when there is none to make), and its rows as refused keys.
std::string consultaRecusadas(const steps::Restricao& r, bool antesDoPasso);
Recusadas recusadasDe(const fb::Result& linhas);

// "chave primária PK_OP_RASPA (COD_RASPA)", "NOT NULL em OP_COBERTURA.COD_RASPA", ...
std::string descreve(const steps::Restricao& r);

// "COD_RASPA repetido ou nulo em 2 valores: 7 (2 linhas), 9 (3 linhas)" (at most a few values).
std::string resumo(const steps::Restricao& r, const Recusadas& rec);

// The index a constraint statement makes ("" when it makes none), and its table.
std::string indiceCriado(const steps::Statement& s);
std::string tabelaAlterada(const std::string& sql);

}  // namespace engine
