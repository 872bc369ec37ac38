// Steps 39 to 43: the short-lived vulcanization trigger, the release and
// maintenance histories and the loading-map tables.
#pragma once

#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

std::string sqlConverte39();              // the trigger of step 39
std::vector<Item> ExecSqlConverte41();    // HIST_MANU_OP, its generator and keys
std::vector<Item> ExecSqlConverte42();    // HIST_LIB_FLUX.COD_USUARIO
std::vector<Item> ExecSqlConverte43();    // loading maps: domains, generators, tables, keys

}  // namespace steps
