// Who else is attached to a database, from the server's monitoring tables.
#pragma once

#include <string>
#include <vector>

#include "db/firebird.h"

namespace engine {

struct ConexaoAtiva {
    long long id = 0;
    std::string usuario, endereco, programa;
};

// Every attachment to the database of `db` except those of this run. With
// `semExecucoes`, the attachments of other runs of this tool are left out
// too: the one-run-per-database check deals with them, and two copies started
// together must not each count the other as a client. The server shows
// another user's attachments only to SYSDBA and the database's owner.
std::vector<ConexaoAtiva> outrasConexoes(fb::Attachment& db, bool semExecucoes = false);

// "usuário SYSDBA, de 10.0.0.7, programa /usr/bin/torv" (missing parts left out).
std::string descreve(const ConexaoAtiva& c);

}  // namespace engine
