// A server that accepts the connection and never answers would leave a run
// silent until the client library gives up (minutes). While a run's thread
// waits for an attach through a server, the attach runs on a thread of its
// own and the front end hears every kIntervalo that the server has not
// answered, naming it; the front end's events are processed meanwhile.
#pragma once

#include <chrono>
#include <string>

#include "db/firebird.h"
#include "engine/execucao/run_ui.h"

namespace engine {

class AvisoDeEspera {
public:
    static constexpr std::chrono::seconds kIntervalo{10};

    // For the attaches made on this thread while the object lives.
    explicit AvisoDeEspera(RunUi& ui);
    ~AvisoDeEspera();  // the previous way of waiting back
    AvisoDeEspera(const AvisoDeEspera&) = delete;
    AvisoDeEspera& operator=(const AvisoDeEspera&) = delete;

private:
    fb::EsperaDeConexao anterior_;
};

// "O servidor localhost aceitou a conexão, mas não responde há 20 s (...)".
std::string semResposta(const fb::Params& p, long segundos);

}  // namespace engine
