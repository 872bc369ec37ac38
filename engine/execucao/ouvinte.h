// What a run does, told as it happens to the units that follow it (the
// rehearsal's script and summary): the steps, the statements the guards left
// out and why, the alerts at their place. A listener only hears: it never
// changes what the run does.
#pragma once

#include <string>
#include <vector>

namespace engine {

class OuvinteExecucao {
public:
    virtual ~OuvinteExecucao() = default;
    // The rows listed before the first step (refused by keys, stopping fills,
    // dropped by design), as the question shows them; "" nothing to list.
    virtual void antesDosPassos(const std::string& /*lista*/) {}
    virtual void passoIniciado(int /*passo*/) {}
    virtual void passoConcluido(int /*passo*/, double /*segundos*/) {}
    // The pre-registered flow chosen in step 18.
    virtual void fluxo(int /*escolhido*/) {}
    // After the steps: the repairs of earlier runs' leftovers and the final version.
    virtual void depoisDosPassos() {}
    // A statement the run did not send, and why.
    virtual void pulado(const std::string& /*sql*/, const std::string& /*motivo*/) {}
    // One alert entry, as the alert panel shows it.
    virtual void alerta(const std::vector<std::string>& /*linhas*/) {}
};

}  // namespace engine
