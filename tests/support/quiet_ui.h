// A front end that shows nothing, for building databases in tests.
#pragma once

#include "engine/execucao/run_ui.h"

namespace testdb {

// A RunUi that discards status, progress and alerts. It counts echoed lines in `linhas`, which
// echoLineCount reports, answers every message with true and every flow choice with 0, so
// databases are built without any window.
class QuietUi : public engine::RunUi {
public:
    int linhas = 0;
    void status(const std::string&) override {}
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string&) override { ++linhas; }
    int echoLineCount() const override { return linhas; }
    void processEvents() override {}
    bool mensagem(const std::string&, const std::string&, int) override { return true; }
    int escolheFluxo() override { return 0; }
    void escondeAlertas() override {}
    void mostraAlertas(const std::vector<std::string>&) override {}
};

}  // namespace testdb
