// The upgrade of an existing database on a copy of its file: production is
// taken out of use (nobody attaches, SYSDBA included), copied, the steps run
// on the copy without synchronous writes, and the copy, made durable, takes
// production's place in one exchange. The previous file stays beside it as
// "<db>.v<ver>.<stamp>.anterior", shut. A run cut off anywhere leaves
// production as it was (perhaps still shut: the next run brings it back) or
// as a finished run leaves it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/contexto.h"
#include "engine/execucao/execucao_unica.h"
#include "engine/execucao/run_ui.h"
#include "engine/modos/modo.h"
#include "engine/modos/travessia.h"
#include "engine/modos/troca.h"
#include "steps/catalogue.h"

namespace engine {

// On a copy wherever this user may read the file and write its folder on
// this machine (the embedded engine, or a server here); else in place.
// `respeitaCopia0` false: an undo exchanges files whatever COPIA says.
Modo decideModo(const DataModule1& dm, const std::string& banco, bool respeitaCopia0 = true);

// A database shut down by a run that was cut off, and what the next run does.
std::string foraDeUsoPorExecucaoInterrompida(const std::string& banco);
// What a run cut off after its exchange left to finish, with production in
// use (the previous file under its working name, the security database's
// change), and that the next run finishes it; "" nothing.
std::string pendenteDeExecucaoInterrompida(const std::string& banco);

// A backup an undo has put back is marked so ("<fbk>.restaurada"): a second
// undo does not put it back again.
std::string nomeUsada(const std::string& fbk);
void marcaUsada(const std::string& fbk);

class PelaCopia : public ModoDeExecucao {
public:
    // After the settings are read: decides, and on the copy path takes the
    // one-run lock of this machine and finishes or undoes what a run cut off
    // left (the exchange and the security database's change, or production
    // back in use), removing its leftover copy.
    PelaCopia(Contexto& conv, RunUi& ui, const std::string& producao, bool respeitaCopia0 = true);
    ~PelaCopia() override;  // before the exchange: the copy goes, production back in use as it was
    PelaCopia(const PelaCopia&) = delete;
    PelaCopia& operator=(const PelaCopia&) = delete;

    const Modo& modo() const override { return modo_; }
    void bancoNovo() override;
    // Held while the copy path is in use (for an undo's own exchange).
    troca::Trava* trava() { return trava_.get(); }
    // The exchange of a run cut off that this one completed ("conversao" or
    // "restauracao"), if any.
    const std::optional<troca::Diario>& recuperada() const { return recuperada_; }

    // After the checks and questions, on an existing database about to
    // change (both connections closed on return). Says which way the run
    // goes; on a copy, the run's database becomes the copy.
    std::string prepara(std::optional<ExecucaoUnica>& unica, int versao) override;
    // While the steps run on the copy, the security database's statements
    // wait for the copy to take production's place.
    bool adia(const steps::Statement& s) override;
    // After the steps, with the connections closed: the exchange.
    // Returns production when the run's database changed back to it.
    std::string conclui() override;

private:
    // Work that may take long on a plant's file (taking it out of use, the
    // copy, its flush): on a thread of its own, said every few seconds as
    // `etapa`, with the copy's size so far when `daCopia`.
    void aParte(const std::string& etapa, const std::function<void()>& f, bool daCopia = true);
    void recupera(const troca::Diario& d);
    void aplicaSenhas();
    void validaCopia();
    bool religa(const std::string& banco);
    // Production back in use: how long it was out of use, said to the front
    // end and as a sentence for the log ("" when it never was).
    std::string devolvida();

    Contexto& conv_;
    RunUi& ui_;
    Modo modo_;
    std::string producao_, copia_, anterior_;
    std::unique_ptr<troca::Trava> trava_;
    troca::Diario diario_;
    bool preparada_ = false, trocou_ = false, adiando_ = false;
    std::optional<troca::Diario> recuperada_;
    std::optional<std::chrono::steady_clock::time_point> foraDesde_;  // production taken out of use
    std::vector<steps::Statement> senhas_;
    travessia::Formato formato_;  // production's structure; the copy carries it across when it is another major's
};

}  // namespace engine
