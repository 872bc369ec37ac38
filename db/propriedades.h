// Database properties changed through the server's service manager: the
// shutdown state that keeps every attachment out (SYSDBA included) and the
// way back to normal use.
#pragma once

#include <string>

#include "db/firebird.h"

namespace fb {

// Full shutdown of p.database, disconnecting whoever is attached at once. From
// then on nobody attaches (through the server or embedded) until online().
void desligaBanco(const Params& p);

// Back to normal use (also for a file copied from a database that was shut).
void religaBanco(const Params& p);

// The attach failed because the database is shut down.
bool foraDeUso(const Error& e);

}  // namespace fb
