// The two material-cost views: created in step 36, redefined in 44 and 45.
#pragma once

#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

std::string sqlConverte36_1();          // create view vw_custo_material_por_item
std::string sqlConverte36_2();          // create view vw_custo_material_por_custo
std::vector<Item> ExecSqlConverte44();  // both views altered: scraped tyres, 'MANCHAO'
std::vector<Item> ExecSqlConverte45();  // both views altered: slots 6-9, Reprocesso

}  // namespace steps
