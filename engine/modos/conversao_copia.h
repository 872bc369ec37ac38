// The upgrade of an existing database on a copy of its file: production is
// taken out of use (nobody attaches, SYSDBA included), copied, the steps run
// on the copy without synchronous writes, and the copy, made durable, takes
// production's place in one exchange. The previous file stays beside it as
// "<db>.v<ver>.<stamp>.anterior", shut. A run cut off anywhere leaves
// production as it was (perhaps still shut: the next run brings it back) or
// as a finished run leaves it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/execucao/execucao_unica.h"
#include "engine/execucao/run_ui.h"
#include "engine/modos/troca.h"
#include "steps/catalogue.h"

namespace engine {

class Conversao;
class DataModule1;

// Which way a run changes an existing database, and why.
struct Modo {
    bool copia = false;
    std::string motivo;  // "motor embutido", "COPIA=0", "servidor remoto"...
    std::string descreve() const;
};

// On a copy wherever this user may read the file and write its folder on
// this machine (the embedded engine, or a server here); else in place.
// `respeitaCopia0` false: an undo exchanges files whatever COPIA says.
Modo decideModo(const DataModule1& dm, const std::string& banco, bool respeitaCopia0 = true);

// A database shut down by a run that was cut off, and what the next run does.
std::string foraDeUsoPorExecucaoInterrompida(const std::string& banco);

class PelaCopia {
public:
    // After the settings are read: decides, and on the copy path takes the
    // one-run lock of this machine and finishes or undoes what a run cut off
    // left (the exchange and the security database's change, or production
    // back in use), removing its leftover copy.
    PelaCopia(Conversao& conv, RunUi& ui, bool respeitaCopia0 = true);
    ~PelaCopia();  // before the exchange: the copy goes, production back in use as it was
    PelaCopia(const PelaCopia&) = delete;
    PelaCopia& operator=(const PelaCopia&) = delete;

    const Modo& modo() const { return modo_; }
    // Held while the copy path is in use (for an undo's own exchange).
    troca::Trava* trava() { return trava_.get(); }

    // After the checks and questions, on an existing database about to
    // change (both connections closed on return). Says which way the run
    // goes; on a copy, the run's database becomes the copy.
    void prepara(std::optional<ExecucaoUnica>& unica, int versao);
    // After the steps, with the connections closed: the exchange.
    // Returns whether the run's database changed back to production.
    bool conclui();

private:
    // File work that may take long on a plant's file (the copy, its flush):
    // on a thread of its own, said every few seconds as `etapa`.
    void aParte(const std::string& etapa, const std::function<void()>& f);
    void recupera(const troca::Diario& d);
    void aplicaSenhas();
    void validaCopia();
    bool religa(const std::string& banco);

    Conversao& conv_;
    RunUi& ui_;
    Modo modo_;
    std::string producao_, copia_, anterior_;
    std::unique_ptr<troca::Trava> trava_;
    troca::Diario diario_;
    bool preparada_ = false, trocou_ = false;
    std::vector<steps::Statement> senhas_;
};

}  // namespace engine
