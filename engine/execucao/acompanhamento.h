// A statement that may run for minutes on a plant's database: it runs on a
// thread of its own while the run's thread keeps the front end alive and,
// past a few seconds, reads the server's monitoring tables on an attachment
// of its own to tell how far the statement has come.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "db/firebird.h"
#include "engine/execucao/run_ui.h"

namespace engine {

class Acompanhamento {
public:
    using Relogio = std::chrono::steady_clock;
    // Quiet this long into a statement; then a report at every interval.
    static constexpr std::chrono::milliseconds kLimiar{3000}, kIntervalo{5000};

    // `banco`: where the run's statement runs (the watcher attaches there too);
    // `sql`: the statement, to know the table it works through.
    Acompanhamento(RunUi& ui, fb::Params banco, int passo, Relogio::time_point inicioPasso, const std::string& sql);
    ~Acompanhamento();
    Acompanhamento(const Acompanhamento&) = delete;
    Acompanhamento& operator=(const Acompanhamento&) = delete;

    // Runs f (one try of the statement) on another thread and waits for it,
    // the front end's events processed meanwhile; f's error is thrown here.
    // Each try counts from the first one's start.
    void executa(const std::function<void()>& f);
    // Whether anything was reported (the front end then shows the step's progress).
    bool mostrou() const { return mostrou_; }

private:
    void amostra();

    RunUi& ui_;
    fb::Params banco_;
    int passo_;
    Relogio::time_point inicioPasso_, inicio_, proxima_;
    std::string tabela_;
    bool conta_ = false;  // the table's rows are counted (an UPDATE or a DELETE over it)
    bool apaga_ = false;
    std::optional<long long> total_, feitas_;
    fb::Attachment vigia_;
    bool semVigia_ = false, mostrou_ = false;
};

// Runs f on a thread of its own and waits for it, calling `aCada` on the
// calling thread about every 100 ms meanwhile; once an end was asked for, what
// runs is cancelled again every second until f returns. f's error is thrown here.
void executaAParte(const std::function<void()>& f, const std::function<void()>& aCada);

// The table an UPDATE or DELETE works through ("" for any other statement).
std::string tabelaDoComando(const std::string& sql, bool* apaga = nullptr);

}  // namespace engine
