// What the units of a run are given by the driver: the connections and the
// settings, the front end, the run log, the step under way, and the guarded
// execution of one statement with its alert. A unit takes this, never the
// driver itself (engine/execucao/conversao.h).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "db/firebird.h"
#include "engine/ajustes/conexoes.h"
#include "engine/execucao/leituras.h"
#include "engine/execucao/ouvinte.h"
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

    // The queries on the plant's rows outside the steps' own statements:
    // reported as they go and ended by a signal.
    virtual Leituras& leituras() = 0;
    // Tells every unit that follows the run (OuvinteExecucao).
    virtual void conta(const std::function<void(OuvinteExecucao&)>& f) = 0;
    // A statement the run does not send, and why, for those that follow it.
    virtual void pulado(const steps::Statement& s, const std::string& motivo) = 0;

    // One query on the production database's rows, through leituras().
    fb::Result le(const std::string& sql, const std::string& oque) {
        return leituras().consulta(dm().conPrincipal, sql, oque);
    }
    // A list before the first step: its share of a shared read, or its own query.
    fb::Result leAntes(const steps::Parte& conjunta, const std::string& sql, const std::string& oque) {
        if (conjunta.passagem.empty()) return le(sql, oque);
        return leituras().parte(dm().conPrincipal, conjunta, oque);
    }
    // Whether the query finds a row. A query that fails (a table it reads is
    // missing) counts as finding one: the statement it guards runs and the
    // server says what is missing, as for any other statement.
    bool haLinha(const std::string& consulta, const std::string& oque = "") {
        try {
            return !le(consulta, oque).rows.empty();
        } catch (const fb::Error&) {
            return true;
        }
    }
};

}  // namespace engine
