// Whether the production database exists, asked of whoever owns the file.
#pragma once

#include "db/firebird.h"

namespace engine {

// Embedded engine: the file system of this machine answers. Through a server
// only the server can tell (the file may sit in a folder this user cannot
// read, or on another machine): the database is attached, and it is missing
// only when the server says it could not open a file that does not exist.
// Any other refusal (password, permissions, lock) is raised.
bool bancoExiste(const fb::Params& p);

}  // namespace engine
