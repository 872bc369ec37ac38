// The run log, ToRv.log beside ToRv.ini: what each run did, for support.
// Writing it never stops a run: the first failure is reported through the
// front end and later lines are dropped.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/run_ui.h"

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
    // Server empty: the embedded engine. `senha` is only kept to be masked.
    void banco(const std::string& arquivo, const std::string& servidor, const std::string& usuario,
               const std::string& senha);
    void criado();
    void versaoAntes(int v, int pendentes);
    void passo(int numero, double segundos);
    void alerta(const std::vector<std::string>& linhas);  // as the alert panel shows them
    void fluxo(int escolhido);
    void versaoDepois(int v);
    void versaoDepoisIlegivel(const std::string& erro);
    void fim(int alertas);                       // done, with or without alerts
    void interrompido(const std::string& erro);  // stopped with an error
    void nota(const std::string& texto) { escreve(texto); }

private:
    void escreve(const std::string& texto);

    RunUi& ui_;
    std::string caminho_, senha_;
    std::ofstream f_;
    bool falhou_ = false, aberto_ = false;
    int passos_ = 0;
};

}  // namespace engine
