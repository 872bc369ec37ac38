// The migration steps as data, in order.
#include "steps/catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace steps {

// Base builder for every other form: only the text is set, so the guard stays Guard::None and
// every other field keeps its default (no alternatives, no extra condition, no attached
// constraint, fill or drop).
Statement sql(std::string comandoSql) {
    Statement s;
    s.sql = std::move(comandoSql);
    return s;
}

// The three probe inputs go into tab, name and dom. An empty campo leaves only the table to look
// for, which is how tabela uses it. dominio passes an empty table and column and names only the
// domain.
Statement coluna(std::string comandoSql, std::string tab, std::string campo, std::string dom) {
    Statement s = sql(std::move(comandoSql));
    s.guard = Guard::Column;
    s.tab = std::move(tab);
    s.name = std::move(campo);
    s.dom = std::move(dom);
    return s;
}

// A table guard is a Column guard with an empty column name and the header's default empty domain,
// so it runs when the table itself is absent.
Statement tabela(std::string comandoSql, std::string tab) { return coluna(std::move(comandoSql), std::move(tab), ""); }

Statement dominio(std::string comandoSql, std::string dom) {
    // The probe looks for a column of the domain; a domain that no column uses
    // yet (its step cut off right after making it) must not be made twice.
    std::string semDominio =
        "SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM RDB$FIELDS"
        " WHERE RDB$FIELD_NAME = '" +
        dom + "')";
    // The domain statement carries two conditions: the Column guard on the domain and, through
    // quando, the NOT EXISTS query on RDB$FIELDS. The query text is built from dom before dom is
    // moved into the statement, so it holds the name and not an emptied string.
    return quando(coluna(std::move(comandoSql), "", "", std::move(dom)), std::move(semDominio));
}

// Internal helper shared by fk and pk. tipo ('F' or 'P') is stored for the probe, and tab and name
// hold the table and constraint name.
static Statement constraint(std::string comandoSql, std::string tab, std::string chave, char tipo) {
    Statement s = sql(std::move(comandoSql));
    s.guard = Guard::Constraint;
    s.tab = std::move(tab);
    s.name = std::move(chave);
    s.tipo = tipo;
    return s;
}

Statement fk(std::string comandoSql, std::string tab, std::string chave) {
    return constraint(std::move(comandoSql), std::move(tab), std::move(chave), 'F');
}

Statement pk(std::string comandoSql, std::string tab, std::string chave) {
    return constraint(std::move(comandoSql), std::move(tab), std::move(chave), 'P');
}

Statement gerador(std::string comandoSql, std::string generator) {
    Statement s = sql(std::move(comandoSql));
    s.guard = Guard::Generator;
    s.name = std::move(generator);
    return s;
}

Statement sistema(std::string comandoSql, std::vector<std::string> ddlEquivalente) {
    // The statement first runs its own text; only when the server refuses it as an EscritaSistema
    // write does the caller find the DDL list through comandosSe.
    return senao(sql(std::move(comandoSql)), Recusa::EscritaSistema, std::move(ddlEquivalente));
}

// Alternatives are appended in call order. A second call with the same reason adds another entry,
// but comandosSe only ever returns the first entry for a reason.
Statement senao(Statement s, Recusa quando, std::vector<std::string> comandos) {
    s.alternativas.push_back(Alternativa{quando, std::move(comandos)});
    return s;
}

// Linear scan returning the first match. The function-local static empty vector gives a reference
// that outlives the call when no alternative matches, including for a statement with none at all.
const std::vector<std::string>& comandosSe(const Statement& s, Recusa quando) {
    static const std::vector<std::string> nenhum;
    for (const auto& a : s.alternativas)
        if (a.quando == quando) return a.comandos;
    return nenhum;
}

DriverAction acao(Action what, std::string text) { return DriverAction{what, std::move(text)}; }

// Built once, on the first call. The units may append their steps in any order; the sort by number
// lets the checks below work by position. If a check throws, the static is left uninitialised and
// the next call rebuilds and checks again.
const std::vector<Step>& catalogo() {
    static const std::vector<Step> all = [] {
        std::vector<Step> v;
        passos01a14(v);
        passo15(v);
        passos16a27(v);
        passos28a35_37_38(v);
        passos36_44_45(v);
        passos39a43(v);
        // An unstable sort is enough: two steps with the same number are refused below anyway.
        std::sort(v.begin(), v.end(), [](const Step& a, const Step& b) { return a.number < b.number; });
        // Every number from 1 to 45 exactly once, none empty: a unit left out
        // of the build or a step that lost its statements would otherwise let
        // a run stamp the last version without doing its work.
        std::vector<Step> full(kUltimaVersao);
        // full starts as 45 default steps, each with number 0, so a nonzero number in a slot marks
        // it as taken. For example, a second step 12 finds full[11].number == 12 and throws.
        for (auto& s : v) {
            if (s.number < 1 || s.number > kUltimaVersao || full[s.number - 1].number != 0)
                throw std::logic_error("catálogo de passos: passo " + std::to_string(s.number) +
                                       " inválido ou repetido");
            // Checked before the move, so the message names the step that arrived empty.
            if (s.items.empty())
                throw std::logic_error("catálogo de passos: o passo " + std::to_string(s.number) + " está vazio");
            full[s.number - 1] = std::move(s);
        }
        // Any slot still at 0 was never filled. For example, without passo15 full[14].number stays
        // 0 and the error names step 15.
        for (int n = 1; n <= kUltimaVersao; ++n)
            if (full[n - 1].number != n)
                throw std::logic_error("catálogo de passos: falta o passo " + std::to_string(n));
        // Stamps every attached constraint, fill and drop with the number of the step holding its
        // statement. exige, preenche and descarta take no step number, so the number can only be
        // set here.
        for (auto& passo : full)
            for (auto& it : passo.items)
                if (auto* st = std::get_if<Statement>(&it)) {
                    if (st->restricao) st->restricao->passo = passo.number;
                    if (st->preenchimento) st->preenchimento->passo = passo.number;
                    if (st->descarte) st->descarte->passo = passo.number;
                }
        // The checked vector is returned, not v, so a step's index is always its number minus one.
        return full;
    }();
    return all;
}

}  // namespace steps
