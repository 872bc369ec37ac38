// The run log, ToRv.log beside ToRv.ini: what each run did, for support.
// Writing it never stops a run: the first failure is reported through the
// front end and later lines are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/arquivos_seguros.h"
#include "engine/execucao/run_ui.h"

namespace engine {

class Registro {
public:
    // Past this size the log moves to ToRv.log.1 (replacing it) at the start of a run.
    static constexpr std::uintmax_t kLimite = 4u * 1024 * 1024;

    explicit Registro(RunUi& ui) : ui_(ui) {}

    const std::string& caminho() const { return caminho_; }
    bool falhou() const { return falhou_; }

    void inicio(const std::string& caminho, std::uintmax_t limite = kLimite);
    // A run with nothing to record it beside (no ToRv.ini): every line is dropped.
    void semRegistro();
    // Server empty: the embedded engine. The password is never given here:
    // no line of the log is made from it. A log this run created takes the
    // database's owner and group, mode 0600 (0640 where the group reads the database).
    void banco(const std::string& arquivo, const std::string& servidor, const std::string& usuario);
    void criado();
    void nota(const std::string& texto);  // one line of its own (the backup, files removed...)
    // How the run is made ("no próprio banco de dados", or on a copy).
    void modo(const std::string& como);
    // The backup written before the first change; size unknown when the
    // file lies where this machine cannot see it (another server).
    void copia(const std::string& caminho, std::optional<std::uintmax_t> bytes);
    // A question asked before the run changes anything, and its answer.
    void pergunta(const std::string& texto, bool sim);
    // A question closed by a request to end the process: nobody answered it.
    void perguntaInterrompida(const std::string& texto);
    // The other clients attached when the run went ahead anyway.
    void outrasConexoes(const std::vector<std::string>& quem);
    void versaoAntes(int v, int pendentes);
    void passo(int numero, double segundos);
    void alerta(const std::vector<std::string>& linhas);  // as the alert panel shows them
    void fluxo(int escolhido);
    void versaoDepois(int v);
    void versaoDepoisIlegivel(const std::string& erro);
    void fim(int alertas);  // done, with or without alerts
    // Stopped with an error; `soNaCopia`: the steps went to a copy, dropped,
    // and production was not changed.
    void interrompido(const std::string& erro, bool soNaCopia = false);
    void cancelada(const std::string& pergunta);  // declined at a question: nothing changed

private:
    void escreve(const std::string& texto);

    RunUi& ui_;
    void fecha();

    std::string caminho_;
    seguro::Fd f_;
    bool falhou_ = false, aberto_ = false, criado_ = false;
    int passos_ = 0;
};

}  // namespace engine
