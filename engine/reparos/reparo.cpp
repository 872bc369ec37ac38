// Keys replaced, never lost: the rows are checked before a step drops a key
// or makes one, the swap of an old key for its replacement is one
// transaction, the refused rows are listed before the first step, and later
// runs make what an earlier one had to leave out.
#include "engine/reparos/reparo.h"

#include <regex>
#include <string>
#include <vector>

#include "engine/conferencia/pontos.h"
#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/interrupcao.h"
#include "engine/verificacoes/chaves.h"
#include "engine/verificacoes/preflight.h"
#include "engine/verificacoes/probes.h"

namespace engine {

namespace {

std::string passoTabela(const steps::Restricao& r) {
    return "Passo " + std::to_string(r.passo) + ", tabela " + r.tabela;
}

// The required constraints that wait for this one (their rows are checked once it is made).
std::string aguardam(const steps::Restricao& r) {
    std::string t;
    for (const auto* s : steps::comRestricao())
        if (s->restricao->depende == chaveDe(r)) t += (t.empty() ? "" : ", ") + chaveDe(*s->restricao);
    return t.empty() ? "" : " Aguardam a mesma correção: " + t + ".";
}

// A database without the table or its columns has no rows to check and
// nothing to repair: making tables and columns is the steps' work, not this.
// Before its step a column may still be to come: then only the table counts.
bool temColunas(fb::Attachment& con, const steps::Restricao& r, bool soTabela = false) {
    std::vector<std::string> cols = r.colunas;
    if (r.tipo == 'N') cols = {r.nome};
    if (soTabela)
        return !con.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + literalNome(r.tabela))
                    .rows.empty();
    std::string in;
    for (const auto& c : cols) in += (in.empty() ? "" : ", ") + literalNome(c);
    const auto q =
        con.query("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + literalNome(r.tabela) +
                  " AND RDB$FIELD_NAME IN (" + in + ")");
    return q.rows.at(0).at(0) == std::to_string(cols.size());
}

// A foreign key also needs the table it references.
bool temReferida(fb::Attachment& con, const steps::Statement& s) {
    static const std::regex referencia(R"(REFERENCES\s+"?([A-Za-z0-9_$]+))", std::regex::icase);
    std::smatch m;
    if (s.restricao->tipo != 'F' || !std::regex_search(s.sql, m, referencia)) return true;
    std::string nome = m[1];
    for (auto& c : nome) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return !con.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + literalNome(nome)).rows.empty();
}

}  // namespace

ReparoDeChaves::ReparoDeChaves(Contexto& ctx, Preenchimentos& preenchimentos)
    : ctx_(ctx), dm_(ctx.dm()), ui_(ctx.ui()), vgb_Cur_Atu(ctx.passoAtual()), preenchimentos_(preenchimentos) {}

Recusadas ReparoDeChaves::recusadas(const steps::Restricao& r, bool antesDoPasso) {
    const std::string q = consultaRecusadas(r, antesDoPasso);
    if (q.empty()) return Recusadas{};
    const std::string oque = descreve(r) + " em " + r.tabela;
    return recusadasDe(antesDoPasso ? ctx_.leAntes(r.conjunta, q, oque) : ctx_.le(q, oque));
}

ReparoDeChaves::Permite ReparoDeChaves::restricaoPermite(const steps::Statement& s) {
    auto& con = dm_.conPrincipal;
    const steps::Restricao& r = *s.restricao;
    if (restricaoPresente(con, r)) {
        adiadas_.erase(chaveDe(r));
        ctx_.pulado(s, descreve(r) + " já existe");
        return Permite::Nao;
    }
    // Without its tables there are no rows to check: the statement runs and
    // the server says what is missing, as for any other statement.
    if (!temColunas(con, r) || !temReferida(con, s)) return Permite::Sim;
    // What it builds on was refused in this run: that alert already names the rows.
    if (!r.depende.empty() && adiadas_.count(r.depende)) {
        adiadas_.insert(chaveDe(r));
        ctx_.pulado(s, descreve(r) + " depende de " + r.depende + ", que não foi criada nesta execução");
        return Permite::Nao;
    }
    adiadas_.erase(chaveDe(r));
    // A key, unique or foreign key is checked against every row by the server
    // as it is made, and a refused one leaves nothing behind (a replaced key
    // is swapped in one transaction): its rows are read only if it fails. A
    // NOT NULL may go another way when refused, so its rows are read first.
    if (r.tipo != 'N' && s.alternativas.empty()) return Permite::AoFalhar;
    const Recusadas rec = recusadas(r, false);
    if (rec.vazia()) return Permite::Sim;
    recusa(s, rec);
    return Permite::Nao;
}

bool ReparoDeChaves::recusadaPelasLinhas(const steps::Statement& s) {
    const Recusadas rec = recusadas(*s.restricao, false);
    if (rec.vazia()) return false;
    recusa(s, rec);
    return true;
}

void ReparoDeChaves::recusa(const steps::Statement& s, const Recusadas& rec) {
    const steps::Restricao& r = *s.restricao;
    const bool mantida = !s.remove.empty() && haRestricaoComNome(dm_.conPrincipal, r);
    ctx_.pulado(s, descreve(r) + " recusada pelas linhas (alerta a seguir)");
    alerta(passoTabela(r) + ": " + descreve(r) + " não criada" + (mantida ? "; a chave anterior foi mantida" : "") +
           ". " + resumo(r, rec) + "." + aguardam(r));
    adiadas_.insert(chaveDe(r));
}

void ReparoDeChaves::limpaIndiceOrfao(const steps::Statement& s) {
    // An index left behind by a constraint statement that never finished
    // would make the same statement fail on every later run.
    const std::string indice = indiceCriado(s);
    if (indice.empty()) return;
    const std::string tab = tabelaAlterada(s.sql);
    const auto r = dm_.conPrincipal.query(
        "SELECT 1 FROM RDB$INDICES I WHERE I.RDB$INDEX_NAME = " + literalNome(indice) +
        (tab.empty() ? "" : " AND I.RDB$RELATION_NAME = " + literalNome(tab)) +
        " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)");
    if (r.rows.empty()) return;
    const std::string drop = comoLinhas("DROP INDEX " + indice);
    try {
        dm_.conPrincipal.execute(drop);
        ui_.echo(drop);
    } catch (const fb::Error& e) {
        alerta(e.what());
    }
}

void ReparoDeChaves::rodaTroca(const steps::Statement& s, bool linhasAoFalhar) {
    auto& con = dm_.conPrincipal;
    const bool antiga = haRestricaoComNome(con, *s.restricao);
    const std::string remove = comoLinhas(s.remove), cria = comoLinhas(s.sql);
    try {
        // A key over a large table takes a while: reported as it goes.
        Acompanhamento acomp(ui_, dm_.params(dm_.databasePrincipal), vgb_Cur_Atu, ctx_.inicioPasso(), cria);
        acomp.executa([&] {
            fb::Transaction t = con.begin();
            if (antiga) t.execute(remove);
            t.execute(cria);
            t.commit();
        });
    } catch (const fb::Error& e) {
        // Rolled back: the old constraint is still there.
        if (interrupcaoPedida()) throw Interrompida(vgb_Cur_Atu);
        if (linhasAoFalhar && recusadaPelasLinhas(s)) return;
        alerta(e.what());
        return;
    }
    if (antiga) ui_.echo(remove);
    ui_.echo(cria);
}

bool ReparoDeChaves::confirmaLinhasRecusadas(int versao) {
    adiadas_.clear();
    // The rows as they are now: a database created since the last list holds others.
    ctx_.leituras().esqueceConjuntas();
    preenchimentos_.tiraReparados();
    auto& con = dm_.conPrincipal;
    std::string lista;
    int casos = 0;
    for (const auto* s : steps::comRestricao()) {
        const steps::Restricao& r = *s->restricao;
        if (r.passo <= versao || !temColunas(con, r, true) || !temReferida(con, *s)) continue;
        try {
            const Recusadas rec = recusadas(r, true);
            if (rec.vazia()) continue;
            lista += "  " + passoTabela(r) + ", " + descreve(r) + ": " + resumo(r, rec) + ".\r";
        } catch (const fb::Error& e) {
            lista += "  " + passoTabela(r) + ", " + descreve(r) + ": as linhas não puderam ser verificadas (" +
                     std::string(e.what()) + ").\r";
        }
        ++casos;
    }
    const std::string dados = preenchimentos_.listaPreenchimentos(versao),
                      descartes = preenchimentos_.listaDescartes(versao);
    // Named point: the schema against the one of the version the run starts from.
    const std::string deriva = conferencia::antesDosPassos(con, versao, ctx_.registroExecucao());
    if (lista.empty() && dados.empty() && descartes.empty() && deriva.empty()) {
        ctx_.conta([](OuvinteExecucao& o) { o.antesDosPassos(""); });
        return true;
    }
    // The list's lines start with two blanks: the window may scroll them.
    std::string texto;
    if (!lista.empty())
        texto += "Há linhas que os próximos passos não conseguem cobrir com suas chaves (" + std::to_string(casos) +
                 (casos == 1 ? " caso" : " casos") + "):\r" + lista +
                 "As chaves atuais dessas tabelas serão mantidas e cada caso será um alerta; "
                 "depois de corrigidas as linhas, a próxima execução cria o que faltar.\r";
    if (!dados.empty())
        texto += "Há linhas que impedem os próximos passos de preencher colunas:\r" + dados +
                 "Cada caso será um alerta; depois de corrigidas as linhas, a próxima execução preenche o que "
                 "faltar, sem alterar valores já preenchidos.\r";
    if (!descartes.empty())
        texto += "Os próximos passos descartam ou substituem, como previsto, estas linhas:\r" + descartes +
                 preenchimentos_.ondeFicam(true) + ".\r";
    texto += deriva;
    ctx_.conta([&](OuvinteExecucao& o) { o.antesDosPassos(texto); });
    return pergunta(ctx_, ui_, Pergunta::LinhasRecusadas, texto + "Deseja continuar?");
}

void ReparoDeChaves::reparaRestricoes(int versao) {
    auto& con = dm_.conPrincipal;
    const int atual = vgb_Cur_Atu;
    std::vector<std::string> feitos = preenchimentos_.tiraReparados();
    for (const auto* s : steps::comRestricao()) {
        const steps::Restricao& r = *s->restricao;
        // Later steps were applied by this run, which made them or gave their alert.
        if (r.passo > versao || !temColunas(con, r) || !temReferida(con, *s) || restricaoPresente(con, r)) continue;
        vgb_Cur_Atu = r.passo;
        ctx_.executaItem(*s);
        if (restricaoPresente(con, r)) feitos.push_back(passoTabela(r) + ": " + descreve(r) + " criada.");
    }
    vgb_Cur_Atu = atual;
    if (feitos.empty()) return;
    std::string t;
    for (const auto& f : feitos) t += (t.empty() ? "" : "\r") + f;
    ui_.mensagem("CVTORV", t, 1);
}

}  // namespace engine
