// Fills that rows stopped, and rows a step drops by design. A fill runs as
// the step writes it; when rows stop it or leave part of it empty, the alert
// says which, in Portuguese, with the server's text below, and the column is
// marked so that a later run fills the rows still empty once the rows allow
// it (a value set since is never touched). Rows a step drops are named before
// the run and once after it.
#include "engine/reparos/preenchimentos.h"

#include <string>
#include <vector>

#include "engine/modos/copia.h"
#include "engine/verificacoes/probes.h"

namespace engine {

namespace {

constexpr size_t kMostrados = 5;  // values named in a text; the rest only counted

std::string apara(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string valor(const std::optional<std::string>& v) { return v ? apara(*v) : "<nulo>"; }

std::string linhasDe(long long n) { return std::to_string(n) + (n == 1 ? " linha" : " linhas"); }

// "motivo em 2 valores (COD_ENTRADA): 5 (2 linhas), 6 (3 linhas)"; "" when the query finds nothing.
std::string resumo(const fb::Result& r, const steps::Impedimento& i) {
    if (r.rows.empty()) return "";
    const size_t n = r.rows.size();
    std::string t = i.motivo + " em " + std::to_string(n) + (n == 1 ? " valor" : " valores") + " (" + i.rotulo + "): ";
    for (size_t k = 0; k < n && k < kMostrados; ++k) {
        const auto& row = r.rows[k];
        std::string chave;
        for (size_t c = 0; c + 1 < row.size(); ++c) chave += (c ? "/" : "") + valor(row[c]);
        t += (k ? ", " : "") + chave + " (" + linhasDe(std::stoll(row.back().value_or("0"))) + ")";
    }
    if (n > kMostrados) t += ", ...";
    return t;
}

// Every row as "v1/v2/v3", the rows separated by commas.
std::string comoTexto(const fb::Result& r) {
    std::string t;
    for (size_t k = 0; k < r.rows.size(); ++k) {
        t += k ? ", " : "";
        for (size_t c = 0; c < r.rows[k].size(); ++c) t += (c ? "/" : "") + valor(r.rows[k][c]);
    }
    return t;
}

bool haColuna(fb::Attachment& con, const std::string& tab, const std::string& col) {
    return !con.query("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + literalNome(tab) +
                      " AND RDB$FIELD_NAME = " + literalNome(col))
                .rows.empty();
}

bool haTabela(fb::Attachment& con, const std::string& tab) {
    return !con.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = " + literalNome(tab)).rows.empty();
}

std::string passoTabela(int passo, const std::string& tabela) {
    return "Passo " + std::to_string(passo) + ", tabela " + tabela;
}

// The mark of an unfinished fill, in the column's description.
std::string textoMarca(const steps::Preenchimento& p) {
    return "CVTORV: preenchimento do passo " + std::to_string(p.passo) + " pendente";
}

// The rows a drop names: with `soDiferentes`, those whose value changes.
fb::Result descartadas(fb::Result r, const steps::Descarte& d) {
    if (!d.soDiferentes) return r;
    std::erase_if(r.rows, [](const fb::Row& l) { return l.size() >= 2 && l[l.size() - 2] == l.back(); });
    return r;
}

std::string preenchimentoDe(const steps::Preenchimento& p) {
    return "preenchimento de " + p.tabela + "." + p.coluna + " (passo " + std::to_string(p.passo) + ")";
}

}  // namespace

Preenchimentos::Preenchimentos(Contexto& ctx) : ctx_(ctx), dm_(ctx.dm()), vgb_Cur_Atu(ctx.passoAtual()) {}

std::vector<std::string> Preenchimentos::tiraReparados() {
    std::vector<std::string> r = std::move(reparados_);
    reparados_.clear();
    return r;
}

long long Preenchimentos::vazias(const steps::Preenchimento& p) {
    const auto r = ctx_.le("SELECT COUNT(*) FROM " + p.tabela + " WHERE " + p.coluna + " IS NULL", preenchimentoDe(p));
    return std::stoll(r.rows.at(0).at(0).value_or("0"));
}

Impedimentos Preenchimentos::impedimentosDe(const steps::Preenchimento& p, bool antesDoPasso, bool tambemRelatados,
                                            bool preenchidoSemErro) {
    Impedimentos im;
    for (const auto& i : antesDoPasso ? p.antesDoPasso : p.impedimentos) {
        if (!tambemRelatados && !i.relatadoPor.empty()) continue;
        std::string& t = i.relatadoPor.empty() ? im.proprios : im.relatados;
        try {
            // Rows the fill would have failed on: it did not, so there are none.
            if (preenchidoSemErro && !i.recusadasPeloComando.empty() &&
                !ctx_.le(i.recusadasPeloComando, preenchimentoDe(p)).rows.empty())
                continue;
            if (!i.quando.empty() && ctx_.le(i.quando, preenchimentoDe(p)).rows.empty()) continue;
            const std::string r = resumo(antesDoPasso ? ctx_.leAntes(i.conjunta, i.consulta, preenchimentoDe(p))
                                                      : ctx_.le(i.consulta, preenchimentoDe(p)),
                                         i);
            if (!r.empty()) t += (t.empty() ? "" : "; ") + r;
        } catch (const fb::Error& e) {
            t += (t.empty() ? "" : "; ") + std::string("as linhas não puderam ser verificadas (") + e.what() + ")";
        }
    }
    return im;
}

std::string Impedimentos::todos() const {
    return proprios + (!proprios.empty() && !relatados.empty() ? "; " : "") + relatados;
}

bool Preenchimentos::preenchimentoMarcado(const steps::Preenchimento& p) {
    return !dm_.conPrincipal
                .query("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + literalNome(p.tabela) +
                       " AND RDB$FIELD_NAME = " + literalNome(p.coluna) +
                       " AND CAST(RDB$DESCRIPTION AS VARCHAR(200)) = '" + textoMarca(p) + "'")
                .rows.empty();
}

void Preenchimentos::marcaPreenchimento(const steps::Preenchimento& p, bool pendente) {
    auto& con = dm_.conPrincipal;
    if (!p.pendente.empty() || preenchimentoMarcado(p) == pendente) return;
    // A description a person gave the column is never replaced.
    if (pendente && con.query("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " + literalNome(p.tabela) +
                              " AND RDB$FIELD_NAME = " + literalNome(p.coluna) + " AND RDB$DESCRIPTION IS NULL")
                        .rows.empty())
        return;
    const std::string comentario = "COMMENT ON COLUMN " + p.tabela + "." + p.coluna + " IS " +
                                   (pendente ? "'" + textoMarca(p) + "'" : std::string("NULL"));
    if (auto erro = roda(con, comentario)) alerta(erro->what());
}

void Preenchimentos::rodaPreenchimento(const steps::Statement& s) {
    const steps::Preenchimento& p = *s.preenchimento;
    auto& con = dm_.conPrincipal;
    auto erro = roda(con, s.sql);
    const Impedimentos im = impedimentosDe(p, false, true, !erro);
    const std::string impede = erro ? im.todos() : im.proprios;
    const bool relatados = !im.todos().empty();
    if (!erro && impede.empty()) {
        // Complete, or what is left empty is named by the constraint that needs it.
        marcaPreenchimento(p, relatados);
        return;
    }
    marcaPreenchimento(p, true);
    std::string t =
        passoTabela(p.passo, p.tabela) + ": " + p.descricao + (erro ? " não foi feito" : " ficou incompleto");
    if (!impede.empty()) t += ". " + impede;
    t += ". Depois de corrigidas as linhas, a próxima execução preenche o que faltar, sem alterar valores já "
         "preenchidos.";
    if (erro) t += "\n" + std::string(erro->what());
    alerta(t);
}

void Preenchimentos::rodaDescarte(const steps::Statement& s) {
    const steps::Descarte& d = *s.descarte;
    auto& con = dm_.conPrincipal;
    std::string nomeadas;
    size_t n = 0;
    try {
        // Without its table nothing is dropped; the step's own statement says what is missing.
        if (haTabela(con, d.tabela) && ctx_.haLinha(d.existe)) {
            const auto r = descartadas(ctx_.le(d.linhas, d.descricao + " em " + d.tabela), d);
            n = r.rows.size();
            nomeadas = comoTexto(r);
        }
    } catch (const fb::Error& e) {
        // The step runs as written all the same; the alert says what is not known.
        nomeadas = "as linhas não puderam ser listadas (" + std::string(e.what()) + ")";
        n = 0;
    }
    if (auto erro = roda(con, s.sql)) {
        alerta(erro->what());
        return;
    }
    if (n == 0 && nomeadas.empty()) return;
    if (n == 0) {
        alerta(passoTabela(d.passo, d.tabela) + ": " + d.descricao + " " + d.efeito + " pelo passo, como previsto; " +
               nomeadas + ". " + ondeFicam(false) + ".");
        return;
    }
    alerta(passoTabela(d.passo, d.tabela) + ": " + linhasDe(static_cast<long long>(n)) + " de " + d.descricao + " " +
           d.efeito + " pelo passo, como previsto (" + d.rotulo + "): " + nomeadas + ". " + ondeFicam(false) + ".");
}

std::string Preenchimentos::ondeFicam(bool antes) const {
    if (copiaLigada(dm_.dirExe))
        return antes ? "Ficam guardadas na cópia de segurança desta execução"
                     : "Estão guardadas na cópia de segurança desta execução";
    return "Esta execução não faz cópia de segurança (COPIA=0 em ToRv.ini): não ficam guardadas em lugar nenhum";
}

std::string Preenchimentos::listaPreenchimentos(int versao) {
    auto& con = dm_.conPrincipal;
    std::string lista;
    for (const auto* s : steps::comPreenchimento()) {
        const steps::Preenchimento& p = *s->preenchimento;
        if (p.passo <= versao || !haTabela(con, p.tabela)) continue;
        const std::string impede = impedimentosDe(p, true, false).proprios;
        if (!impede.empty())
            lista += "  " + passoTabela(p.passo, p.tabela) + ", " + p.descricao + ": " + impede + ".\r";
    }
    return lista;
}

std::string Preenchimentos::listaDescartes(int versao) {
    auto& con = dm_.conPrincipal;
    std::string lista;
    for (const auto* s : steps::comDescarte()) {
        const steps::Descarte& d = *s->descarte;
        if (d.passo <= versao || !haTabela(con, d.tabela) || !ctx_.haLinha(d.existe)) continue;
        try {
            const auto r = descartadas(ctx_.le(d.linhas, d.descricao + " em " + d.tabela), d);
            if (r.rows.empty()) continue;
            lista += "  " + passoTabela(d.passo, d.tabela) + ": " + linhasDe(static_cast<long long>(r.rows.size())) +
                     " de " + d.descricao + " (" + d.rotulo + "): " + comoTexto(r) + ".\r";
        } catch (const fb::Error& e) {
            lista += "  " + passoTabela(d.passo, d.tabela) + ", " + d.descricao +
                     ": as linhas não puderam ser listadas (" + e.what() + ").\r";
        }
    }
    return lista;
}

void Preenchimentos::reparaPreenchimentos(int versao) {
    auto& con = dm_.conPrincipal;
    const int atual = vgb_Cur_Atu;
    for (const auto* s : steps::comPreenchimento()) {
        const steps::Preenchimento& p = *s->preenchimento;
        // Fills of the steps this run applied were done, or alerted, just now.
        if (p.passo > versao || !haColuna(con, p.tabela, p.coluna)) continue;
        const bool marcado = preenchimentoMarcado(p);
        if (!marcado && (p.pendente.empty() || !ctx_.haLinha(p.pendente, preenchimentoDe(p)))) continue;
        vgb_Cur_Atu = p.passo;
        const Impedimentos im = impedimentosDe(p, false, true);
        if (!im.todos().empty()) {
            // Rows a required constraint names get their alert there.
            const std::string& proprios = im.proprios;
            if (!proprios.empty())
                alerta(passoTabela(p.passo, p.tabela) + ": " + p.descricao + " continua incompleto. " + proprios +
                       ". Depois de corrigidas as linhas, a próxima execução preenche o que faltar.");
            continue;
        }
        const long long antes = vazias(p);
        if (auto erro = roda(con, p.reparo)) {
            alerta(passoTabela(p.passo, p.tabela) + ": " + p.descricao + " não pôde ser completado.\n" + erro->what());
            continue;
        }
        marcaPreenchimento(p, false);
        const long long preenchidas = antes - vazias(p);
        if (preenchidas > 0 || marcado)
            reparados_.push_back(passoTabela(p.passo, p.tabela) + ": " + p.coluna + " preenchido em " +
                                 linhasDe(preenchidas) + ".");
    }
    vgb_Cur_Atu = atual;
}

}  // namespace engine
