// Guarded execution: the probe that decides whether a statement runs, the
// echo of what ran and the alert entry of what failed.
#include "engine/condutor/conversao.h"

#include <algorithm>
#include <optional>

#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/modo.h"
#include "engine/verificacoes/disco.h"
#include "engine/verificacoes/probes.h"

namespace engine {

namespace {
const std::string kRegra(129, '-');

// Why a column guard left its statement out.
std::string motivoColuna(const steps::Statement& s) {
    if (!s.tab.empty() && !s.name.empty())
        return "a coluna " + s.tab + "." + s.name + (s.dom.empty() ? "" : " (domínio " + s.dom + ")") + " já existe";
    if (!s.tab.empty()) return "a tabela " + s.tab + " já existe";
    return "o domínio " + s.dom + " já está em uso";
}
// A lock wait is cut into slices of this many seconds, so that the status can
// say what the run is waiting for.
constexpr int kFatia = 1;
}  // namespace

void Conversao::alerta(const std::string& erro) {
    if (!excecoes) excecoes.emplace();
    excecoes->push_back("Ver. Atualizada: " + std::to_string(vgb_Cur_Atu));
    excecoes->push_back(erro);
    excecoes->push_back(kRegra);
    registro.alerta({excecoes->end() - 3, excecoes->end()});
    conta([&](OuvinteExecucao& o) { o.alerta({excecoes->end() - 3, excecoes->end()}); });
}

void Conversao::pulado(const steps::Statement& s, const std::string& motivo) {
    if (ouvintes_.empty()) return;
    const std::string texto = s.remove.empty() ? comoLinhas(s.sql) : comoLinhas(s.remove) + "\n" + comoLinhas(s.sql);
    conta([&](OuvinteExecucao& o) { o.pulado(texto, motivo); });
}

bool Conversao::sondaVazia(const std::string& sonda, const std::string& coluna) {
    // Not caught: a failing probe ends the run.
    const fb::Result r = dm_.conPrincipal.query(sonda);
    const auto v = r.first(coluna);
    return !v || v->empty();
}

void Conversao::verificaInterrupcao() {
    if (interrupcaoPedida()) throw Interrompida(vgb_Cur_Atu);
}

void Conversao::comEspera(fb::Attachment& con, const std::function<void()>& f, const std::string& sql) {
    const int limite = dm_.credenciais.esperaBloqueio;
    int restante = limite;
    bool esperou = false;
    Acompanhamento acomp(ui_, dm_.params(&con == &dm_.conSenhas ? dm_.databaseSenhas : dm_.databasePrincipal),
                         vgb_Cur_Atu, inicioPasso_, sql);
    const auto fim = [&] {
        con.setLockTimeout(limite);
        if (esperou) {
            ui_.aguardaBloqueio(false);
            ui_.status("Convertendo BD!");
        }
        // The bar leaves the step's share it moved in.
        if (acomp.mostrou()) ui_.progressPos(pbPos_);
    };
    for (;;) {
        const int fatia = std::min(restante, kFatia);
        con.setLockTimeout(fatia);
        try {
            // a refused statement's transaction is rolled back: trying again is safe
            acomp.executa(f);
            fim();
            return;
        } catch (const fb::Error& e) {
            if (!e.lockWait() || restante <= fatia || interrupcaoPedida()) {
                fim();
                throw;
            }
            restante -= fatia;
            if (!esperou) {
                ui_.status("Aguardando bloqueio de outra conexão…");
                ui_.aguardaBloqueio(true);
            }
            esperou = true;
            ui_.processEvents();
        }
    }
}

// Runs one text on the statement object's connection; a failure becomes an
// alert entry. Returns the server's error when there was one.
std::optional<fb::Error> Conversao::roda(fb::Attachment& con, const std::string& texto) {
    const std::string linhas = comoLinhas(texto);
    try {
        comEspera(
            con, [&] { con.execute(linhas); }, linhas);
    } catch (const fb::Error& e) {
        verificaInterrupcao();  // a cancelled statement is no alert
        // Nor a full disk: every statement after it would fail the same way.
        if (faltouEspaco(e)) throw;
        return e;
    }
    ui_.echo(linhas);
    return std::nullopt;
}

void Conversao::ExecSql(const std::string& comandoSql) { executaItem(steps::sql(comandoSql)); }

void Conversao::ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& campo,
                        const std::string& dom) {
    executaItem(steps::coluna(comandoSql, tab, campo, dom));
}

void Conversao::ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& chave, char tipo) {
    executaItem(tipo == 'P' ? steps::pk(comandoSql, tab, chave) : steps::fk(comandoSql, tab, chave));
}

void Conversao::ExecSql(const std::string& comandoSql, const std::string& generator, bool /*GENID*/) {
    executaItem(steps::gerador(comandoSql, generator));
}

void Conversao::executaItem(const steps::Statement& s) {
    using steps::Guard;
    ui_.processEvents();
    verificaInterrupcao();
    switch (s.guard) {
        case Guard::None: break;
        case Guard::Column:
            if (!sondaVazia(sondaColuna(s.tab, s.name, s.dom), colunaSonda('C'))) {
                pulado(s, motivoColuna(s));
                return;
            }
            break;
        case Guard::Constraint:
            if (!sondaVazia(sondaChave(s.tab, s.name, s.tipo), colunaSonda(s.tipo))) {
                pulado(s, (s.tipo == 'P' ? "a chave primária " + s.name + " de " + s.tab
                                         : "a chave estrangeira " + s.name) +
                              " já existe");
                return;
            }
            break;
        case Guard::Generator:
            if (!sondaVazia(sondaGerador(s.name), colunaSonda('G'))) {
                pulado(s, "o gerador " + s.name + " já existe");
                return;
            }
            break;
    }
    if (!s.somenteSe.empty() && !haLinha(s.somenteSe)) {
        pulado(s, "o banco já está como o comando o deixaria (a consulta que o pede não achou linha)");
        return;
    }
    bool linhasAoFalhar = false;
    if (s.restricao) {
        const auto permite = chaves_.restricaoPermite(s);
        if (permite == ReparoDeChaves::Permite::Nao) return;
        linhasAoFalhar = permite == ReparoDeChaves::Permite::AoFalhar;
    }
    chaves_.limpaIndiceOrfao(s);
    if (!s.remove.empty()) {
        chaves_.rodaTroca(s, linhasAoFalhar);
        return;
    }

    if (s.preenchimento) {
        preenchimentos_.rodaPreenchimento(s);
        return;
    }
    if (s.descarte) {
        preenchimentos_.rodaDescarte(s);
        return;
    }

    if (s.noBancoSenhas && modo_ && modo_->adia(s)) {
        pulado(s, "adiado para quando a cópia tomar o lugar do banco de produção");
        return;
    }
    if (s.noBancoSenhas) {
        // The one statement on the security database: the connection is
        // reopened for it and left closed afterwards, whatever the outcome.
        dm_.fechaSenhas();
        dm_.abreSenhas();
        auto erro = roda(dm_.conSenhas, s.sql);
        dm_.fechaSenhas();
        if (erro) alerta(erro->what());
        return;
    }

    auto erro = roda(dm_.conPrincipal, s.sql);
    if (!erro) return;
    if (linhasAoFalhar && chaves_.recusadaPelasLinhas(s)) return;
    // Where this server refuses the statement for a known reason, the
    // statement's other way to the same end state runs instead.
    for (const auto& alt : s.alternativas) {
        const bool cabe = alt.quando == steps::Recusa::EscritaSistema ? erro->systemTableWrite() : erro->nullsPresent();
        if (!cabe) continue;
        for (const auto& c : alt.comandos)
            if (auto e2 = roda(dm_.conPrincipal, c)) alerta(e2->what());
        return;
    }
    alerta(erro->what());
}

}  // namespace engine
