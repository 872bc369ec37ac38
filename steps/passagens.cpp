// Reads of a plant's rows that serve several lists before the first step:
// the tables are read and sorted once for all of them, each row tagged with
// the list it belongs to.
#include <map>
#include <stdexcept>

#include "steps/catalogue.h"

namespace steps {

const std::string& passagemConjunta(const std::string& nome) {
    static const std::map<std::string, std::string> t = {
        // Intakes and tyres sorted together by COD_ENTRADA (E: an intake
        // row, T: a tyre). Part 1: tyres whose intake has no row
        // (FK_OP_CADPNEU_OP_ENTPNEU), with their count; part 2: intakes of
        // tyres held by more than one row (the fill of step 2), with the
        // count of those rows.
        {"OP_ENTPNEU/OP_CADPNEU",
         "SELECT IIF(SUM(G.E) = 0, 1, 2), G.V, IIF(SUM(G.E) = 0, SUM(G.T), SUM(G.E)) FROM"
         " (SELECT E.COD_ENTRADA AS V, 1 AS E, 0 AS T FROM OP_ENTPNEU E"
         " UNION ALL SELECT P.COD_ENTRADA, 0, 1 FROM OP_CADPNEU P WHERE P.COD_ENTRADA IS NOT NULL) G"
         " GROUP BY G.V HAVING SUM(G.T) > 0 AND SUM(G.E) <> 1"},
    };
    const auto it = t.find(nome);
    if (it == t.end()) throw std::logic_error("leitura conjunta desconhecida: " + nome);
    return it->second;
}

}  // namespace steps
