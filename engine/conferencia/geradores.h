// Generators behind their keys: a trigger of the version fills a key column
// from a generator (NEW.C = GEN_ID(G, n), NEW.C = NEXT VALUE FOR G); a
// generator whose value is below the highest value of that column makes the
// next insert repeat a key. Read from the version's schema, checked on the
// rows by index reads only (read only: GEN_ID(G, 0) changes nothing).
#pragma once

#include <string>
#include <vector>

#include "db/firebird.h"
#include "engine/conferencia/esquema.h"

namespace engine::conferencia {

struct GeradorDeChave {
    std::string gerador, tabela, coluna, gatilho;
    long passo = 1;     // what the trigger adds
    std::string chave;  // the key made of that column alone ("" when it is part of a longer one)
    bool operator==(const GeradorDeChave&) const = default;
};

// Every generator that an active BEFORE INSERT trigger of `versao` uses to
// fill a column of a primary or unique key (or unique index) of its table,
// unless the version's own code inserts into that table giving the column a
// value (as the item's trigger gives its balance row the item's number).
std::vector<GeradorDeChave> geradoresDeChave(const Esquema& versao);

// The statement that finds the first value of the column at or above a
// value: one read of an index that leads with the column (its plan is pinned
// by the tests).
std::string primeiroDesde(const GeradorDeChave& g, long long valor);

// A generator below its column's highest value: both values.
struct Atraso {
    long long valor, maior;
};

// Where the version itself leaves a generator below its key (seed rows
// written with their keys): marked on the version's schema when it is built,
// as an attribute of the generator that comparisons leave out.
void marcaAtrasosDaVersao(fb::Attachment& db, Esquema& versao);

// The differences, one line each ("gerador G: ..."), naming the generator,
// the column, both values and what the next insert meets. A generator no
// further behind than the version leaves it (its value no lower, the column's
// highest no higher) is no difference. Pairs whose generator or column
// `banco` lacks, or whose column is not an integer, are left to the schema's
// own lines.
std::vector<std::string> confereGeradores(fb::Attachment& db, const Esquema& versao, const Esquema& banco);

}  // namespace engine::conferencia
