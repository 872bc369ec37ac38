// A database's schema as the host application depends on it, read from the
// system tables and put in a form in which two databases compare object by
// object: tables, views and their columns, domains, keys and checks, indices,
// triggers, procedures, generators and exceptions, and the privileges on the
// tables, views and procedures relative to their owners. Rows are never read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "engine/conferencia/fonte.h"

namespace engine::conferencia {

// The attributes of one object, by the name the messages give them
// ("tipo" -> "VARCHAR(20) CHARACTER SET ISO8859_1").
using Atributos = std::map<std::string, std::string>;

// Every object by its kind and name as the messages say them ("tabela OP_PARAM",
// "coluna OP_PARAM.VER_CV", "chave estrangeira FK_X"). Objects the engine
// names by itself (INTEG_nn, RDB$nn) are known by what they hold instead, so
// that two databases built apart compare alike.
struct Esquema {
    std::map<std::string, Atributos> objetos;
    bool operator==(const Esquema&) const = default;
};

// Reads the schema in one read-only transaction of `db` (system tables only).
Esquema le(fb::Attachment& db);

// Attributes that only a version's schema carries (what its own rows leave,
// as geradores.h marks it) start with these words; comparisons leave them out.
inline constexpr const char* kSoDaVersao = "a versão o deixa ";
bool soDaVersao(const std::string& atributo);

// Whether attribute `atributo` holds a source (code, query, condition,
// default, expression): compared as Firebird reads it (fonte.h).
bool eFonte(const std::string& atributo);

// The differences, one Portuguese line each, naming the object, what the
// version-`versao` schema has and what the database has. Empty: equal. A
// source that differs is shown by a short stretch around where the two part.
std::vector<std::string> compara(const Esquema& esperado, const Esquema& banco, int versao);

// The whole difference of each source that both have and that differs, as a
// unified diff of its lines headed by the object and the attribute ("gatilho
// X, código:"), for the run log and --verificar's detail.
std::vector<std::string> fontesDiferentes(const Esquema& esperado, const Esquema& banco, int versao);

// Text form, one line per object or attribute (escaped), in a stable order.
std::string serializa(const Esquema& e);
Esquema desserializa(const std::string& texto);

}  // namespace engine::conferencia
