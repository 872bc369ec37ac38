// A server that does not answer an attachment, said while the run waits.
#include "engine/execucao/espera_conexao.h"

#include <thread>

#include "db/a_parte.h"

namespace engine {

std::string semResposta(const fb::Params& p, long segundos) {
    return "O servidor " + p.host + " aceitou a conexão, mas não responde há " + std::to_string(segundos) +
           " s (abrindo " + p.database +
           "); aguardando. Se continuar assim, confira se o serviço do Firebird está funcionando nesse servidor e "
           "se a rede até ele passa.";
}

AvisoDeEspera::AvisoDeEspera(RunUi& ui) {
    // Only the thread that built the object gets the reports; attaches from other threads through
    // the same process-wide hook connect directly.
    const std::thread::id dono = std::this_thread::get_id();
    anterior_ = fb::trocaEsperaDeConexao([&ui, dono](const fb::Params& p, const std::function<void()>& conecta) {
        // Another thread (a statement's, a watcher's) waits as it always did.
        if (std::this_thread::get_id() != dono) {
            conecta();
            return;
        }
        // The attach runs on its own thread while this one polls every 100 ms, processing the
        // front end's events so the window stays responsive.
        fb::ChamadaAParte chamada(conecta);
        const auto inicio = std::chrono::steady_clock::now();
        auto proximo = inicio + AvisoDeEspera::kIntervalo;
        bool avisou = false;
        while (!chamada.espera(std::chrono::milliseconds(100))) {
            ui.processEvents();
            if (std::chrono::steady_clock::now() >= proximo) {
                const auto s =
                    std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio);
                ui.status(semResposta(p, static_cast<long>(s.count())));
                avisou = true;
                // Notices stay on a fixed grid: a poll that lands at 10.05 s reports 10 s, and the
                // next is still due at 20 s.
                proximo += AvisoDeEspera::kIntervalo;
            }
        }
        if (!avisou) {
            // Quick answer: success returns, and a failure surfaces as the library's own error,
            // unchanged.
            chamada.resultado();
            return;
        }
        // After a long silence the library's text alone ("connection
        // rejected") would not say what happened.
        try {
            chamada.resultado();
        } catch (const fb::Error& e) {
            const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio);
            // The new text goes first, and the sqlcode, GDS codes and OS error are carried over,
            // so a caller that tests them sees the attach's own.
            throw fb::Error("O servidor " + p.host + " aceitou a conexão, mas não respondeu em " +
                                std::to_string(s.count()) +
                                " s: confira se o serviço do Firebird está funcionando nesse servidor e se a rede até "
                                "ele passa.\n" +
                                e.what(),
                            e.sqlcode(), e.gdscodes(), e.osError());
        }
    });
}

// Restores the hook that was there before, so nested objects unwind in reverse order.
AvisoDeEspera::~AvisoDeEspera() { fb::trocaEsperaDeConexao(std::move(anterior_)); }

}  // namespace engine
