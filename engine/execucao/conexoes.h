// The two SQL connections: the production database and the host
// application's security database, and where the tool keeps its files.
#pragma once

#include <string>

#include "db/firebird.h"

namespace engine {

// Server and credentials, read from ToRv.ini with every run.
struct Credenciais {
    std::string servidor = "localhost";  // empty: the embedded engine
    std::string usuario = "SYSDBA";
    std::string senha = defaultSenha();
    int esperaBloqueio = 30;  // ESPERA_BLOQUEIO: seconds a statement waits for another attachment's lock
    static std::string defaultSenha();
};

class DataModule1 {
public:
    // `dirExe`: the directory that stands for the executable's own, with its
    // trailing separator (ToRv.ini, QXPLENUC.FDB and the marker live there).
    explicit DataModule1(std::string dirExe);

    std::string dirExe;
    // The folder whose ToRv.ini says which way back the run keeps (COPIA);
    // "" dirExe. A rehearsal's copy names production's, whose run it stands for.
    std::string dirCopia;
    const std::string& dirDaCopia() const { return dirCopia.empty() ? dirExe : dirCopia; }
    Credenciais credenciais;
    fb::Attachment conPrincipal, conSenhas;
    std::string databasePrincipal, databaseSenhas;  // the "Database" entry of each
    // During a run, the name every attachment of the run shows the server
    // (the mark of one run per database); "" the program's path.
    std::string marca;

    fb::Params params(const std::string& database) const;
    // Who hears the changes made through each connection, from its next
    // opening on (a rehearsal's script); nullptr nobody.
    void observa(fb::Observador* principal, fb::Observador* senhas) {
        observaPrincipal_ = principal;
        observaSenhas_ = senhas;
    }
    // Opening an open connection does nothing.
    void abrePrincipal();
    void abreSenhas();
    void fechaPrincipal() { conPrincipal.close(); }
    void fechaSenhas() { conSenhas.close(); }

private:
    fb::Observador* observaPrincipal_ = nullptr;
    fb::Observador* observaSenhas_ = nullptr;
};

}  // namespace engine
