// The fills and drops of the steps, as a unit of the run: the driver calls
// it for each such statement, for the list before the first step and for the
// repairs after the last one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/conexoes.h"
#include "engine/execucao/contexto.h"
#include "steps/catalogue.h"

namespace engine {

// What stops a fill, as the alerts say it: the rows named by the fill alone,
// and those a required constraint names in its own alert.
struct Impedimentos {
    std::string proprios, relatados;
    std::string todos() const;
};

class Preenchimentos {
public:
    explicit Preenchimentos(Contexto& ctx);

    // Per statement of a step: a fill as the step writes it, and a statement
    // that drops rows by design.
    void rodaPreenchimento(const steps::Statement& s);
    void rodaDescarte(const steps::Statement& s);

    // For the list before the first step: the rows that stop the pending
    // steps' fills, and the rows those steps drop by design ("" none).
    std::string listaPreenchimentos(int versao);
    std::string listaDescartes(int versao);
    std::string ondeFicam(bool antes) const;  // where the rows a step drops are kept

    // After the steps: the fills of the steps up to `versao` that rows
    // stopped, finished for the rows still empty once the rows allow it, or
    // an alert again.
    void reparaPreenchimentos(int versao);
    // What the repairs of this run filled, one line each (taken once).
    std::vector<std::string> tiraReparados();

private:
    // Each query once; those a constraint reports only when `tambemRelatados`.
    // Just after the fill ran without an error (`preenchidoSemErro`), the rows
    // it would have failed on are known to be none and are not read.
    Impedimentos impedimentosDe(const steps::Preenchimento& p, bool antesDoPasso, bool tambemRelatados,
                                bool preenchidoSemErro = false);
    long long vazias(const steps::Preenchimento& p);  // rows whose fill is still empty
    bool preenchimentoMarcado(const steps::Preenchimento& p);
    void marcaPreenchimento(const steps::Preenchimento& p, bool pendente);
    void alerta(const std::string& erro) { ctx_.alerta(erro); }
    std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto) { return ctx_.roda(con, texto); }

    Contexto& ctx_;
    DataModule1& dm_;
    int& vgb_Cur_Atu;                     // the step alerts name
    std::vector<std::string> reparados_;  // fills of this run's repairs, one line each
};

}  // namespace engine
