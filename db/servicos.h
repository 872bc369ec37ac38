// Actions of the server's service manager: backup and restore in gbak's
// format (a file that `gbak -c` restores), and the bounded way of running any
// other action. With an empty host the embedded engine's own service manager
// does the work in this process.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "db/firebird.h"

namespace fb {

// Each line of the service's verbose output, as it arrives.
using LinhaServico = std::function<void(const std::string&)>;

// One action for the service manager: its isc_action_svc_* code and its
// parameters by the service's own isc_spb_* tags, in order.
struct AcaoServico {
    unsigned char acao = 0;
    bool verboso = false;  // asks for the verbose output (isc_spb_verbose)

    AcaoServico& texto(unsigned char tag, const std::string& valor);  // a path or a name
    AcaoServico& inteiro(unsigned char tag, unsigned valor);          // a 32-bit number
    AcaoServico& byte(unsigned char tag, unsigned char valor);        // a one-byte value (shutdown modes...)
    AcaoServico& marca(unsigned char tag);                            // a tag alone

    struct Parametro {
        enum class Tipo { Texto, Inteiro, Byte, Marca } tipo;
        unsigned char tag;
        std::string texto;
        unsigned valor = 0;
    };
    std::vector<Parametro> parametros;
};

// How long a service may take to show it is alive. Every wait of a service
// call is bounded by these: none waits for ever.
struct EsperaServico {
    // Longest stretch without a line of output (nor growth of `arquivo`)
    // before the service counts as not answering. A deferred index of a large
    // table restores without a line for a while; its file grows meanwhile.
    std::chrono::seconds silencio{std::chrono::seconds(180)};
    // From the end of the output until the service says it has stopped
    // (measured: at once; the action's thread only lets go of the database).
    std::chrono::seconds parada{std::chrono::seconds(30)};
    // Asked about every second; true abandons the action (ServicoInterrompido).
    std::function<bool()> parar;
    // A file of this machine that the action writes (the backup, the restored
    // database): its growth counts as a sign of life. "" when not visible.
    std::string arquivo;
};

// The service went quiet beyond a limit of EsperaServico.
class ServicoSemResposta : public Error {
public:
    ServicoSemResposta(const std::string& mensagem, std::chrono::seconds esperou);
    std::chrono::seconds esperou;
};

// `parar` asked for the end. A server's action was left to the server, which
// finishes it on its own; an embedded one was ended and has stopped.
class ServicoInterrompido : public Error {
public:
    ServicoInterrompido();
};

// Starts the action, reads its output to its real end and waits until the
// service has stopped, within the limits of `espera`. A failure of the action
// throws fb::Error with the service's message.
void executaServico(const Params& p, const AcaoServico& a, const LinhaServico& linha = {},
                    const EsperaServico& espera = {});

// Writes a backup of p.database into `arquivo`. Both paths are the server's:
// the server's own user opens the database and writes the file.
void backup(const Params& p, const std::string& arquivo, const LinhaServico& linha = {},
            const EsperaServico& espera = {});

// Creates the database p.database from the backup `arquivo` (a file that
// already exists there is refused, never replaced).
void restore(const Params& p, const std::string& arquivo, const LinhaServico& linha = {},
             const EsperaServico& espera = {});

}  // namespace fb
