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

// Every attachment to the database of `db` except `db`'s own and the mark
// this run holds (one run per database). The server shows
// another user's attachments only to SYSDBA and the database's owner.
std::vector<ConexaoAtiva> outrasConexoes(fb::Attachment& db);

// "usuário SYSDBA, de 10.0.0.7, programa /usr/bin/torv" (missing parts left out).
std::string descreve(const ConexaoAtiva& c);

}  // namespace engine
