// The required keys of the steps, as a unit of the run: the driver asks it,
// for each key statement, whether the rows allow it and swaps an old key for
// its replacement in one transaction; before the first step it lists the rows
// the pending steps refuse (with the fills' and drops' rows) and asks; after
// the last step it makes what an earlier run had to leave out.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "engine/execucao/conexoes.h"
#include "engine/execucao/contexto.h"
#include "engine/reparos/preenchimentos.h"
#include "engine/verificacoes/chaves.h"
#include "steps/catalogue.h"

namespace engine {

class ReparoDeChaves {
public:
    ReparoDeChaves(Contexto& ctx, Preenchimentos& preenchimentos);

    // A new run: no key refused yet.
    void recomeca() { adiadas_.clear(); }

    // Before the first step: the rows that the pending steps' keys and NOT
    // NULLs would refuse, listed and confirmed (true: go on). Nothing to
    // list, nothing asked.
    bool confirmaLinhasRecusadas(int versao);

    // Per key statement of a step. Whether a required constraint's statement
    // runs: not when it is in place or its rows refuse it (then an alert).
    // `AoFalhar`: its own statement checks the rows, which are read only if
    // it fails (recusadaPelasLinhas).
    enum class Permite { Nao, Sim, AoFalhar };
    Permite restricaoPermite(const steps::Statement& s);
    // After the statement failed: the rows that refuse it, if any, and their
    // alert, as if it had not run (a failed statement leaves nothing behind).
    bool recusadaPelasLinhas(const steps::Statement& s);
    void limpaIndiceOrfao(const steps::Statement& s);
    void rodaTroca(const steps::Statement& s, bool linhasAoFalhar);

    // After the steps: every required constraint of the steps up to `versao`
    // that is missing is made when its rows allow it (one line per repair,
    // shown with the fills repaired), or is an alert again.
    void reparaRestricoes(int versao);

private:
    // The rows a required constraint would refuse, through the run's reads.
    Recusadas recusadas(const steps::Restricao& r, bool antesDoPasso);
    void recusa(const steps::Statement& s, const Recusadas& rec);
    void alerta(const std::string& erro) { ctx_.alerta(erro); }

    Contexto& ctx_;
    DataModule1& dm_;
    RunUi& ui_;
    int& vgb_Cur_Atu;  // the step alerts name
    Preenchimentos& preenchimentos_;
    std::set<std::string> adiadas_;  // required constraints refused in this run (chaveDe)
};

}  // namespace engine
