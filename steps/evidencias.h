// What a database holds that tells which steps reached it: the objects every
// version of this application's database has, and for each step that creates
// something, one object of its own that later steps keep.
#pragma once

#include <string>
#include <vector>

namespace steps {

enum class Objeto { Tabela, Coluna, Gerador, Gatilho, Dominio, Restricao, Visao };

struct Evidencia {
    int passo = 0;  // 0: part of every version (the baseline's own)
    Objeto tipo = Objeto::Tabela;
    std::string tabela;  // Coluna: its table
    std::string nome;    // the object (Coluna: the column)
    // "OP_PARAM.MAX_LOTE", "OP_OPERVEROPER", "gatilho OP_ESCARE_AU0"...
    std::string descricao() const;
};

// Tables and key columns present at every version; a database without them
// belongs to another application.
const std::vector<Evidencia>& identidade();

// One entry per step that creates an object, in step order.
const std::vector<Evidencia>& evidencias();

}  // namespace steps
