// Which way a run changes a database, as the log says it, and the run in place.
#include "engine/modos/modo.h"

#include <utility>

namespace engine {

std::string Modo::descreve() const {
    if (novo) return "Criação de um banco de dados novo (" + motivo + ")";
    return (copia ? "Conversão numa cópia do banco de dados (" : "Conversão no próprio banco de dados (") + motivo +
           ")";
}

Modo Modo::criacao() { return {false, "o arquivo não existia", true}; }

NoProprioBanco::NoProprioBanco(RunUi& ui, std::string banco, std::string motivo)
    : ui_(ui), banco_(std::move(banco)), modo_{false, std::move(motivo)} {}

std::string NoProprioBanco::prepara(std::optional<ExecucaoUnica>&, int) {
    ui_.status(modo_.descreve() + ".");
    return banco_;
}

}  // namespace engine
