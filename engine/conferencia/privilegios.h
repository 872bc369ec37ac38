// The privileges on the system's own tables, views and procedures, read
// relative to each object's owner: a database created or restored by another
// user than the one the version was built by holds the same objects. Only
// SELECT, INSERT, UPDATE, DELETE, REFERENCES and EXECUTE on those objects
// count; the engine's own rows (system objects, domains, generators, DDL and
// system privileges, role membership) are left out, on every engine version.
#pragma once

#include <map>
#include <string>

#include "db/firebird.h"

namespace engine::conferencia {

// One object per grantee and object ("privilégios do dono sobre a tabela T",
// "privilégios de PUBLIC sobre o procedimento P") with its attributes: the
// privileges ("SELECT, UPDATE (C)"), those it may grant, and the table or
// view it goes with.
std::map<std::string, std::map<std::string, std::string>> lePrivilegios(fb::Transaction& t);

}  // namespace engine::conferencia
