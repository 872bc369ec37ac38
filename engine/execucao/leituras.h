// The queries a run makes on a plant's rows outside a step's own statements:
// the checks before the first step, the rows a step's fill or key needs,
// the checks and repairs after the last step. Each runs on a thread of its
// own while the run's thread keeps the front end alive; at least every few
// seconds the front end is told what is being checked, and a request to end
// cancels the query and ends the run within moments.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "db/firebird.h"
#include "engine/execucao/run_ui.h"
#include "steps/catalogue.h"

namespace engine {

class Leituras {
public:
    using Relogio = std::chrono::steady_clock;
    // Quiet this long into a part of the run, then a report at least this often.
    static constexpr std::chrono::milliseconds kIntervalo{5000};

    explicit Leituras(RunUi& ui) : ui_(ui) {}

    // A part of the run begins: `etapa` names it in the reports ("" within
    // step `passo`), its clock counts from `inicio`.
    void etapa(std::string etapa, int passo, Relogio::time_point inicio = Relogio::now());

    // One query on `con`, `oque` saying what it checks. Once an end was asked
    // for, throws Interrompida (the query is cancelled) instead.
    fb::Result consulta(fb::Attachment& con, const std::string& sql, const std::string& oque);

    // A list's share of a read several lists share (steps::Parte): the read
    // runs once, at the first list that asks, and is kept until the next part
    // of the run or `esqueceConjuntas`.
    fb::Result parte(fb::Attachment& con, const steps::Parte& p, const std::string& oque);
    void esqueceConjuntas() { conjuntas_.clear(); }

    // Tells the front end what is under way when a report is due.
    void relataSeDevido(const std::string& oque);

private:
    RunUi& ui_;
    std::string etapa_;
    int passo_ = 0;
    Relogio::time_point inicio_ = Relogio::now(), ultimo_ = inicio_;
    std::map<std::string, fb::Result> conjuntas_;  // shared reads of this part, by name
};

}  // namespace engine
