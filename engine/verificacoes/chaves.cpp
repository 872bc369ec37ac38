// The steps' required constraints against a database's rows.
#include "engine/verificacoes/chaves.h"

#include <cctype>
#include <regex>

#include "engine/verificacoes/probes.h"

namespace engine {

namespace {

constexpr size_t kMostrados = 5;  // refused keys named in a text; the rest only counted

// Strips trailing blanks only, so "PK_X   " becomes "PK_X"; catalogue names and rules are compared
// only after this, or after TRIM in the query.
std::string apara(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The identifier after `palavras` (blanks between the words) in `sql`, upper-case; "" when absent.
std::string depoisDe(const std::string& sql, const std::string& palavras) {
    std::string padrao;
    // Each blank in `palavras` becomes \s+, so "USING INDEX" also matches "using\n  index"; the
    // search ignores case and takes only the first match.
    for (char c : palavras) padrao += c == ' ' ? std::string("\\s+") : std::string(1, c);
    const std::regex re(padrao + "\\s+([A-Za-z0-9_$]+)", std::regex::icase);
    std::smatch m;
    // For example, "alter table op_x add ..." with "ALTER TABLE" gives "OP_X".
    return std::regex_search(sql, m, re) ? maiusculas(m[1].str()) : "";
}

std::string regra(const std::string& r) { return r.empty() ? "RESTRICT" : r; }

std::string textoValor(const std::optional<std::string>& v) { return v ? apara(*v) : "<nulo>"; }

}  // namespace

// A NOT NULL's `nome` is its column, so the table is prefixed to tell apart columns of the same
// name in different tables.
std::string chaveDe(const steps::Restricao& r) { return r.tipo == 'N' ? r.tabela + "." + r.nome : r.nome; }

bool haRestricaoComNome(fb::Attachment& con, const steps::Restricao& r) {
    return !con.query("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = " + literalNome(r.tabela) +
                      " AND RDB$CONSTRAINT_NAME = " + literalNome(r.nome))
                .rows.empty();
}

bool restricaoPresente(fb::Attachment& con, const steps::Restricao& r) {
    // NOT NULL is read from the column's RDB$NULL_FLAG: a missing column or a null flag both count
    // as absent, and only "1" counts as present.
    if (r.tipo == 'N') {
        const auto v =
            con.query("SELECT COALESCE(RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = " +
                      literalNome(r.tabela) + " AND RDB$FIELD_NAME = " + literalNome(r.nome));
        return !v.rows.empty() && v.rows[0][0] && *v.rows[0][0] == "1";
    }
    // Any kind other than 'P', 'U' or 'N' is looked up as a FOREIGN KEY.
    const char* tipo = r.tipo == 'P' ? "PRIMARY KEY" : r.tipo == 'U' ? "UNIQUE" : "FOREIGN KEY";
    // Both reads in one transaction: each one started costs a synchronous
    // write of the header page.
    fb::Transaction t = con.begin();
    const auto c = t.query(
        "SELECT TRIM(RC.RDB$INDEX_NAME), TRIM(RF.RDB$DELETE_RULE), TRIM(RF.RDB$UPDATE_RULE)"
        " FROM RDB$RELATION_CONSTRAINTS RC"
        " LEFT JOIN RDB$REF_CONSTRAINTS RF ON RF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME"
        " WHERE RC.RDB$RELATION_NAME = " +
        literalNome(r.tabela) + " AND RC.RDB$CONSTRAINT_NAME = " + literalNome(r.nome) +
        " AND RC.RDB$CONSTRAINT_TYPE = '" + tipo + "'");
    // Present needs both a constraint of this kind and name and an index behind it.
    if (c.rows.empty() || !c.rows[0][0]) return false;
    if (r.tipo == 'F') {
        // An absent rule and "NO ACTION" both read as RESTRICT, as does an empty rule in the step,
        // so "" in the step matches "NO ACTION" in the catalogue.
        const auto igual = [](const std::optional<std::string>& tem, const std::string& quer) {
            std::string t = tem ? apara(*tem) : "RESTRICT";
            if (t == "NO ACTION") t = "RESTRICT";
            return t == regra(quer);
        };
        if (!igual(c.rows[0][1], r.regraDelete) || !igual(c.rows[0][2], r.regraUpdate)) return false;
    }
    // The index's columns in their positions; a foreign key reaches this only when both its rules
    // matched.
    const auto seg = t.query("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = " +
                             literalNome(*c.rows[0][0]) + " ORDER BY RDB$FIELD_POSITION");
    t.commit();
    std::vector<std::string> cols;
    for (const auto& row : seg.rows) cols.push_back(row[0] ? apara(*row[0]) : "");
    // Order counts: columns (A, B) against a step's (B, A) is not present.
    return cols == r.colunas;
}

std::string consultaRecusadas(const steps::Restricao& r, bool antesDoPasso) {
    // The step-time query applies only where one is given; otherwise both cases use `recusadas`.
    // The value "-" means there is no query to make.
    const std::string& q = antesDoPasso && !r.recusadasAntes.empty() ? r.recusadasAntes : r.recusadas;
    return q == "-" ? "" : q;
}

Recusadas linhasRecusadas(fb::Attachment& con, const steps::Restricao& r, bool antesDoPasso) {
    const std::string q = consultaRecusadas(r, antesDoPasso);
    // With no query the database is not touched and the result is empty.
    return q.empty() ? Recusadas{} : recusadasDe(con.query(q));
}

Recusadas recusadasDe(const fb::Result& linhas) {
    Recusadas out;
    for (const auto& row : linhas.rows) {
        std::string chave;
        // Every column but the last forms the key, joined by "/", and the last holds the count:
        // row (7, 'X', 2) gives "7/X (2 linhas)"; a null shows as "<nulo>".
        for (size_t i = 0; i + 1 < row.size(); ++i) chave += (i ? "/" : "") + textoValor(row[i]);
        const std::string n = textoValor(row.back());
        out.valores.push_back(chave + " (" + n + (n == "1" ? " linha)" : " linhas)"));
    }
    return out;
}

std::string descreve(const steps::Restricao& r) {
    std::string cols;
    for (const auto& c : r.colunas) cols += (cols.empty() ? "" : ", ") + c;
    switch (r.tipo) {
        case 'P': return "chave primária " + r.nome + " (" + cols + ")";
        case 'U': return "restrição única " + r.nome + " (" + cols + ")";
        case 'F': return "chave estrangeira " + r.nome + " (" + cols + ")";
        // Any kind other than P, U or F is described as a NOT NULL.
        default: return "NOT NULL em " + r.tabela + "." + r.nome;
    }
}

std::string resumo(const steps::Restricao& r, const Recusadas& rec) {
    const size_t n = rec.valores.size();
    // The count covers every value, even those beyond the ones listed.
    std::string t = r.motivo + " em " + std::to_string(n) + (n == 1 ? " valor" : " valores") + " (" + r.rotulo + "): ";
    for (size_t i = 0; i < n && i < kMostrados; ++i) t += (i ? ", " : "") + rec.valores[i];
    // For example, with 7 values only the first five are listed, followed by ", ...".
    if (n > kMostrados) t += ", ...";
    return t;
}

std::string indiceCriado(const steps::Statement& s) {
    // A NOT NULL makes no index; a statement without a constraint counts only when guarded as one.
    if (s.restricao && s.restricao->tipo == 'N') return "";
    if (!s.restricao && s.guard != steps::Guard::Constraint) return "";
    const std::string usando = depoisDe(s.sql, "USING INDEX");
    // An explicit USING INDEX name wins; otherwise the index takes the constraint's name, or the
    // statement's, in upper case.
    if (!usando.empty()) return usando;
    return maiusculas(s.restricao ? s.restricao->nome : s.name);
}

std::string tabelaAlterada(const std::string& sql) { return depoisDe(sql, "ALTER TABLE"); }

}  // namespace engine
