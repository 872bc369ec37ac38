// A database's schema as the host application depends on it, read from the
// system tables and put in a form in which two databases compare object by
// object: tables, views and their columns, domains, keys and checks, indices,
// triggers, procedures, generators and exceptions. Rows are never read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/firebird.h"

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

// A source text (trigger, procedure, view, check, default, computed column)
// without the differences that carry no meaning: blanks and line ends
// collapse to one blank, and none is kept beside punctuation; what lies
// between single quotes is kept as written.
std::string normalizaFonte(const std::string& fonte);

// The differences, one Portuguese line each, naming the object, what the
// version-`versao` schema has and what the database has. Empty: equal.
std::vector<std::string> compara(const Esquema& esperado, const Esquema& banco, int versao);

// Text form, one line per object or attribute (escaped), in a stable order.
std::string serializa(const Esquema& e);
Esquema desserializa(const std::string& texto);

}  // namespace engine::conferencia
