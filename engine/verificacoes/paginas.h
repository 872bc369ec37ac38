// The pages of the database a run is about to change, checked by the engine's
// online validation before anything of the run has changed it (the service
// reads every table's pointer, data and index pages and repairs nothing,
// also with the host application attached). A damaged database stops the run
// there, saying which tables and pages, that nothing was changed and what to do.
#pragma once

#include <string>
#include <vector>

#include "db/servicos.h"

namespace engine {

class Registro;

// What the validation found, and what it cost.
struct PaginasAntes {
    std::vector<std::string> erros;  // the service's lines that report errors
    double segundos = 0;
};

// Validates p.database and records the outcome and its time in the run log.
// Damage throws ErroExecucao (one Portuguese sentence, the engine's lines
// below); a service that cannot validate throws ErroExecucao too (nothing was
// changed); an end asked for passes through as fb::ServicoInterrompido.
PaginasAntes exigePaginasIntactas(const fb::Params& p, const fb::EsperaServico& espera, Registro& registro);

// "OP_CADPNEU (páginas 611, 612)" for each table the report names, from the
// service's lines; "" when no table is named.
std::string tabelasDanificadas(const std::vector<std::string>& relatorio);

}  // namespace engine
