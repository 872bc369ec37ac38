// The way a run changes an existing database, chosen once when the run
// starts: in place, or on a copy that takes production's place at the end
// (conversao_copia.h). The driver asks it for the database the steps go to
// and for the end of the run; nothing else of the way shows in the driver.
#pragma once

#include <optional>
#include <string>

#include "engine/execucao/execucao_unica.h"
#include "engine/execucao/run_ui.h"
#include "steps/catalogue.h"

namespace engine {

// Which way a run changes an existing database, and why; or that it makes a
// new one (no file where ToRv.ini points).
struct Modo {
    bool copia = false;
    std::string motivo;  // "motor embutido", "COPIA=0", "servidor remoto"...
    bool novo = false;
    std::string descreve() const;
    static Modo criacao();  // the run creates the database
};

class ModoDeExecucao {
public:
    virtual ~ModoDeExecucao() = default;

    virtual const Modo& modo() const = 0;
    // The run creates the database: nothing to copy, the steps run on the new file.
    virtual void bancoNovo() = 0;
    // After the checks and questions, on an existing database about to
    // change (both connections closed on return): the database the steps go to.
    virtual std::string prepara(std::optional<ExecucaoUnica>& unica, int versao) = 0;
    // A statement on the security database met during the steps: true when
    // it waits for the end of the run, where it is applied.
    virtual bool adia(const steps::Statement& s) = 0;
    // After the steps, with the connections closed: the database in use
    // again when the run's database changed back to production ("" if not).
    virtual std::string conclui() = 0;
    // The run's database has taken production's place (production changed).
    virtual bool trocou() const { return false; }
};

// In place, for a reason given (a rehearsal: the file is itself a copy).
class NoProprioBanco : public ModoDeExecucao {
public:
    NoProprioBanco(RunUi& ui, std::string banco, std::string motivo);

    const Modo& modo() const override { return modo_; }
    void bancoNovo() override { modo_ = Modo::criacao(); }
    std::string prepara(std::optional<ExecucaoUnica>& unica, int versao) override;
    bool adia(const steps::Statement&) override { return false; }
    std::string conclui() override { return ""; }

private:
    RunUi& ui_;
    std::string banco_;
    Modo modo_;
};

}  // namespace engine
