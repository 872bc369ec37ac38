// Long statements reported as they run, and cancelled on a signal.
#include "engine/execucao/acompanhamento.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "db/a_parte.h"
#include "engine/execucao/interrupcao.h"

namespace engine {

std::string descreve(const AndamentoPasso& a) {
    char t[64];
    const long s = static_cast<long>(a.segundos);
    if (s < 60) std::snprintf(t, sizeof t, "%ld s", s);
    else std::snprintf(t, sizeof t, "%ld min %02ld s", s / 60, s % 60);
    std::string r = (a.etapa.empty() ? "passo " + std::to_string(a.passo) : a.etapa) + " em andamento há " + t;
    if (!a.oque.empty() && !a.feitas) {
        r += ": " + a.oque;
    } else if (a.feitas && a.total) {
        const long long feitas = std::min(*a.feitas, *a.total);
        r += ": " + std::to_string(feitas) + " de " + std::to_string(*a.total) +
             (*a.total == 1 ? " linha" : " linhas") + " de " + a.tabela;
        if (*a.total > 0) r += " (" + std::to_string(feitas * 100 / *a.total) + "%)";
    } else if (a.feitas) {
        r += ": " + std::to_string(*a.feitas) + " linhas de " + a.tabela;
    }
    return r;
}

std::string tabelaDoComando(const std::string& sql, bool* apaga) {
    static const std::regex comando(R"(^\s*(UPDATE|DELETE\s+FROM)\s+("[^"]+"|[A-Za-z0-9_$]+))", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(sql, m, comando)) return "";
    std::string nome = m[2];
    if (nome.front() == '"') return nome.substr(1, nome.size() - 2);
    for (auto& c : nome) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (apaga) *apaga = std::toupper(static_cast<unsigned char>(std::string(m[1])[0])) == 'D';
    return nome;
}

Acompanhamento::Acompanhamento(RunUi& ui, fb::Params banco, int passo, Relogio::time_point inicioPasso,
                               const std::string& sql)
    : ui_(ui),
      banco_(std::move(banco)),
      passo_(passo),
      inicioPasso_(inicioPasso),
      inicio_(Relogio::now()),
      proxima_(inicio_ + kLimiar) {
    tabela_ = tabelaDoComando(sql, &apaga_);
    conta_ = !tabela_.empty();
    // The watcher only reads, and never waits for a lock.
    banco_.lockTimeout = 0;
}

Acompanhamento::~Acompanhamento() {
    try {
        vigia_.close();
    } catch (...) {
    }
}

void executaAParte(const std::function<void()>& f, const std::function<void()>& aCada) {
    fb::ChamadaAParte chamada(f);
    auto recancela = Acompanhamento::Relogio::now() + std::chrono::seconds(1);
    while (!chamada.espera(std::chrono::milliseconds(100))) {
        aCada();
        // A cancel that reached the attachment between two statements meets
        // nothing to cancel: asked again until the statement under way ends.
        if (interrupcaoPedida() && Acompanhamento::Relogio::now() >= recancela) {
            fb::cancelAll();
            recancela = Acompanhamento::Relogio::now() + std::chrono::seconds(1);
        }
    }
    chamada.resultado();
}

void Acompanhamento::executa(const std::function<void()>& f) {
    executaAParte(f, [this] {
        ui_.processEvents();
        if (Relogio::now() >= proxima_) {
            amostra();
            proxima_ = Relogio::now() + kIntervalo;
        }
    });
}

void Acompanhamento::amostra() {
    AndamentoPasso a;
    a.passo = passo_;
    a.segundos = std::chrono::duration<double>(Relogio::now() - inicioPasso_).count();
    a.tabela = tabela_;
    // What the server cannot tell is left out; the time is always said.
    if (conta_ && !semVigia_) {
        try {
            if (!vigia_.isOpen()) vigia_ = fb::Attachment::open(banco_);
            if (!total_)
                total_ =
                    std::stoll(vigia_.query("SELECT COUNT(*) FROM \"" + tabela_ + "\"").rows.at(0).at(0).value_or("0"));
            // The statements this process runs on its other attachments; the run
            // has one running at a time.
            const fb::Result r = vigia_.query(
                std::string("SELECT MAX(R.") + (apaga_ ? "MON$RECORD_DELETES" : "MON$RECORD_UPDATES") +
                ") FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID "
                "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = S.MON$STAT_ID "
                "WHERE S.MON$STATE <> 0 AND S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND A.MON$REMOTE_PID = " +
                std::to_string(::getpid()));
            // Between two tries of a statement that waits for a lock none is running: the last count holds.
            if (const auto v = r.rows.at(0).at(0)) feitas_ = std::stoll(*v);
            a.feitas = feitas_;
            if (feitas_) a.total = total_;
        } catch (const std::exception&) {
            semVigia_ = true;  // said without the rows from now on
            try {
                vigia_.close();
            } catch (...) {
            }
        }
    }
    mostrou_ = true;
    ui_.andamentoPasso(a);
}

}  // namespace engine
