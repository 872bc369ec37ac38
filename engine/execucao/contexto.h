// What the units of a run are given by the driver: the connections and the
// settings, the front end, the run log, the step under way, and the guarded
// execution of one statement with its alert. A unit takes this, never the
// driver itself (engine/execucao/conversao.h).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "db/firebird.h"
#include "engine/ajustes/conexoes.h"
#include "engine/execucao/registro.h"
#include "engine/execucao/run_ui.h"
#include "steps/catalogue.h"

namespace engine {

class Contexto {
public:
    virtual ~Contexto() = default;

    virtual DataModule1& dm() = 0;
    virtual RunUi& ui() = 0;
    virtual Registro& registroExecucao() = 0;  // ToRv.log
    // The step the statements now running belong to: alerts name it.
    virtual int& passoAtual() = 0;
    // When the step under way started (a long statement reports its time).
    virtual std::chrono::steady_clock::time_point inicioPasso() const = 0;

    // One statement of a step, as the run runs it: its probe, what stops it,
    // its echo, its alert.
    virtual void executaItem(const steps::Statement& s) = 0;
    // One text on `con`, waiting for locks as the run does: the server's
    // error when there was one (nothing is alerted).
    virtual std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto) = 0;
    // An alert entry of the run, under the step under way.
    virtual void alerta(const std::string& erro) = 0;
};

}  // namespace engine
