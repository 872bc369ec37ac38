// Backup and restore through the server's service manager, in gbak's format
// (a file that `gbak -c` restores). With an empty host the embedded engine's
// own service manager does the work in this process.
#pragma once

#include <functional>
#include <string>

#include "db/firebird.h"

namespace fb {

// Each line of the service's verbose output, as it arrives.
using LinhaServico = std::function<void(const std::string&)>;

// Writes a backup of p.database into `arquivo`. Both paths are the server's:
// the server's own user opens the database and writes the file. A failure
// throws fb::Error with the server's message.
void backup(const Params& p, const std::string& arquivo, const LinhaServico& linha = {});

// Creates the database p.database from the backup `arquivo` (a file that
// already exists there is refused, never replaced).
void restore(const Params& p, const std::string& arquivo, const LinhaServico& linha = {});

}  // namespace fb
