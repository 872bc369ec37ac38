// The keys, foreign keys and NOT NULLs that steps make over rows a plant may
// already hold, each with the query that finds the rows that would refuse it.
// A run lists those rows before the first step, keeps an old key while its
// replacement would be refused, and makes a missing one on a later run once
// the rows allow it.
#include <map>
#include <stdexcept>

#include "steps/catalogue.h"

namespace steps {

namespace {

// Rows of `tab` whose `col` names no row of `ref`(`refCol`). Both tables are
// read once and sorted together (N 1: a row of `tab`, 0: one of `ref`), so
// that the cost stays that of a sort whatever indices `ref` has.
std::string semPai(const std::string& tab, const std::string& col, const std::string& ref, const std::string& refCol,
                   const std::string& extra = "") {
    // Only the N values in a group decide. A value held by both tab and ref has MIN 0 and drops
    // out. A value held by tab alone has MIN 1, and SUM(N) then counts its rows in tab. Example:
    // tab values 5, 7, 7 and ref value 5 give groups 5 (1,0) and 7 (1,1), so only 7 is listed,
    // with 2. Null values of col are never listed. extra is pasted right after IS NOT NULL, so it
    // must begin with AND.
    return "SELECT G.V, SUM(G.N) FROM (SELECT F." + col + " AS V, 1 AS N FROM " + tab + " F WHERE F." + col +
           " IS NOT NULL" + extra + " UNION ALL SELECT P." + refCol + ", 0 FROM " + ref +
           " P) G GROUP BY G.V HAVING MIN(G.N) = 1";
}

// Values of `col` in `tab` held by more than one row, or by a row without it.
std::string repetidos(const std::string& tab, const std::string& col) {
    // GROUP BY puts every null in one group, and the IS NULL test lists that group even when it
    // holds one row. Example: values 3, 3, 4 and null list 3 with 2 and null with 1; 4 stays out.
    return "SELECT " + col + ", COUNT(*) FROM " + tab + " GROUP BY " + col + " HAVING COUNT(*) > 1 OR " + col +
           " IS NULL";
}

// A single-column primary key ('P'). The rows that would refuse it are the repeated or null values
// of that one column.
Restricao chave(const std::string& tab, const std::string& nome, const std::string& col) {
    Restricao r;
    r.tipo = 'P';
    r.tabela = tab;
    r.nome = nome;
    r.colunas = {col};
    r.recusadas = repetidos(tab, col);
    r.rotulo = col;
    r.motivo = col + " repetido ou nulo";
    return r;
}

// A single-column foreign key ('F'). The delete and update rules are stored exactly as passed. The
// refused rows are the orphans that semPai finds.
Restricao estrangeira(const std::string& tab, const std::string& nome, const std::string& col, const std::string& ref,
                      const std::string& refCol, const std::string& regraDelete, const std::string& regraUpdate) {
    Restricao r;
    r.tipo = 'F';
    r.tabela = tab;
    r.nome = nome;
    r.colunas = {col};
    r.regraDelete = regraDelete;
    r.regraUpdate = regraUpdate;
    r.recusadas = semPai(tab, col, ref, refCol);
    r.rotulo = col;
    r.motivo = col + " sem linha correspondente em " + ref;
    return r;
}

// A NOT NULL ('N') has no constraint name of its own, so nome holds the column. chaveLinha is a
// comma list of columns that both selects and groups the rows with a null col. Each such row is
// reported by those columns, with how many rows share them.
Restricao naoNulo(const std::string& tab, const std::string& col, const std::string& chaveLinha) {
    Restricao r;
    r.tipo = 'N';
    r.tabela = tab;
    r.nome = col;
    r.recusadas =
        "SELECT " + chaveLinha + ", COUNT(*) FROM " + tab + " WHERE " + col + " IS NULL GROUP BY " + chaveLinha;
    r.rotulo = chaveLinha;
    r.motivo = col + " nulo";
    return r;
}

// Built once, on the first call, by the lambda. Keys are the names that exige and troca look up: a
// constraint name for keys, and TABLE.COLUMN for NOT NULLs. poe assigns, so a repeated name would
// keep only its last entry.
const std::map<std::string, Restricao>& tabela() {
    static const std::map<std::string, Restricao> t = [] {
        std::map<std::string, Restricao> m;
        auto poe = [&m](const std::string& nome, Restricao r) { m[nome] = std::move(r); };

        // Step 10.
        poe("FK_SITPGER_SICADTP",
            estrangeira("SITPGER", "FK_SITPGER_SICADTP", "CODCAD_TP", "SICADTP", "CODIGO_TP", "CASCADE", "CASCADE"));
        {
            Restricao r = estrangeira("CLIENTES", "FK_CLIENTES_SICADTP", "CODTAB_CLI", "SICADTP", "CODIGO_TP", "", "");
            // The step clears the zeros before it makes the key.
            r.recusadasAntes = semPai("CLIENTES", "CODTAB_CLI", "SICADTP", "CODIGO_TP", " AND F.CODTAB_CLI <> 0");
            r.motivo = "CODTAB_CLI sem tabela de preço em SICADTP";
            poe("FK_CLIENTES_SICADTP", r);
        }

        // Step 19.
        poe("PK_OP_RASPA", chave("OP_RASPA", "PK_OP_RASPA", "COD_RASPA"));
        {
            // Rows with a null COD_RASPA are reported by coverage, tyre and pass. The fill matches
            // OP_RASPA on that tyre and pass.
            Restricao r = naoNulo("OP_COBERTURA", "COD_RASPA", "COD_COB, COD_PNEU, REPROCESSO");
            // Before the step the column is not there yet: it is filled from the
            // one scraping record of the same tyre and pass.
            r.recusadasAntes =
                "SELECT C.COD_COB, C.COD_PNEU, C.REPROCESSO, COUNT(*) FROM OP_COBERTURA C"
                " WHERE (SELECT COUNT(*) FROM OP_RASPA R WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO = "
                "C.REPROCESSO) <> 1"
                " GROUP BY C.COD_COB, C.COD_PNEU, C.REPROCESSO";
            r.motivo = "cobertura sem um único registro de raspagem do mesmo pneu e reprocesso (COD_RASPA nulo)";
            poe("OP_COBERTURA.COD_RASPA", r);
        }
        {
            Restricao r =
                estrangeira("OP_COBERTURA", "FK_OP_COBERTURA_OP_RASPA", "COD_RASPA", "OP_RASPA", "COD_RASPA", "", "");
            r.recusadasAntes = "-";  // the column comes with the step, filled from OP_RASPA
            // The foreign key needs PK_OP_RASPA, made in the same step, as the key it points at.
            r.depende = "PK_OP_RASPA";
            poe("FK_OP_COBERTURA_OP_RASPA", r);
        }

        // Step 21.
        poe("FK_OP_ACESXMED_OP_ACESSORIOS", estrangeira("OP_ACESXMED", "FK_OP_ACESXMED_OP_ACESSORIOS", "COD_ACES",
                                                        "OP_ACESSORIOS", "COD_ACES", "CASCADE", "CASCADE"));
        poe("FK_OP_ACESXMED_OP_MEDIDA", estrangeira("OP_ACESXMED", "FK_OP_ACESXMED_OP_MEDIDA", "COD_MED", "OP_MEDIDA",
                                                    "COD_MEDIDA", "CASCADE", "CASCADE"));

        // Step 24.
        poe("FK_OP_OPERVEROPER_1",
            estrangeira("OP_OPERVEROPER", "FK_OP_OPERVEROPER_1", "CODFLUXO", "OP_FLUXO", "COD_FLUXO", "CASCADE", ""));
        poe("FK_OP_OPERVEROPER_2", estrangeira("OP_OPERVEROPER", "FK_OP_OPERVEROPER_2", "CODOPERR", "OP_CADOPERACAO",
                                               "COD_OPERACAO", "CASCADE", ""));
        poe("FK_OP_OPERVEROPER_3", estrangeira("OP_OPERVEROPER", "FK_OP_OPERVEROPER_3", "CODOPERVERIF",
                                               "OP_CADOPERACAO", "COD_OPERACAO", "CASCADE", ""));

        // Step 27.
        poe("PK_OP_ENTPNEU", chave("OP_ENTPNEU", "PK_OP_ENTPNEU", "COD_ENTRADA"));
        {
            Restricao r = estrangeira("OP_CADPNEU", "FK_OP_CADPNEU_OP_ENTPNEU", "COD_ENTRADA", "OP_ENTPNEU",
                                      "COD_ENTRADA", "CASCADE", "");
            r.depende = "PK_OP_ENTPNEU";
            // Carries the same group name as the duplicate-intake check of the COD_NUCLEO fill in
            // preenchimentos.cpp, which has "2" where this has "1". Both read OP_ENTPNEU against
            // OP_CADPNEU.
            r.conjunta = {"OP_ENTPNEU/OP_CADPNEU", "1"};
            poe("FK_OP_CADPNEU_OP_ENTPNEU", r);
        }

        // Step 29.
        poe("FK_OP_PREPBANDA_OP_PREMOLD", estrangeira("OP_PREPBANDA", "FK_OP_PREPBANDA_OP_PREMOLD", "COD_PREMOLD",
                                                      "OP_PREMOLD", "COD_PREMOLD", "", ""));
        {
            // COD_ROLET itself is the null column here, so DESC_ROLET identifies the rows instead.
            Restricao r = naoNulo("OP_ROLETADEIRA", "COD_ROLET", "DESC_ROLET");
            r.motivo = "roletadeira sem COD_ROLET";
            poe("OP_ROLETADEIRA.COD_ROLET", r);
        }
        {
            // These entries form a chain through depende: the primary key names the NOT NULL
            // above, and the foreign key below names this primary key.
            Restricao r = chave("OP_ROLETADEIRA", "PK_OP_ROLETADEIRA", "COD_ROLET");
            r.depende = "OP_ROLETADEIRA.COD_ROLET";
            poe("PK_OP_ROLETADEIRA", r);
        }
        {
            Restricao r = estrangeira("OP_COBERTURA", "FK_OP_COBERTURA_OP_ROLETADEIRA", "NUMROLETA", "OP_ROLETADEIRA",
                                      "COD_ROLET", "", "");
            r.depende = "PK_OP_ROLETADEIRA";
            poe("FK_OP_COBERTURA_OP_ROLETADEIRA", r);
        }
        return m;
    }();
    return t;
}

}  // namespace

// Throws logic_error for a name not in the table, so a misspelt name fails at the call instead of
// giving an empty constraint. The reference points into the static map and stays valid for the
// rest of the run.
const Restricao& restricaoExigida(const std::string& nome) {
    const auto& t = tabela();
    const auto it = t.find(nome);
    if (it == t.end()) throw std::logic_error("restrição exigida desconhecida: " + nome);
    return it->second;
}

// Takes s by value and returns it holding a copy of the named constraint, so calls can nest; troca
// uses it on the new statement.
Statement exige(Statement s, const std::string& restricao) {
    s.restricao = restricaoExigida(restricao);
    return s;
}

// cria becomes the statement's SQL and carries the constraint. remove is only stored beside it and
// is not run here.
Statement troca(std::string remove, std::string cria, const std::string& restricao) {
    Statement s = exige(sql(std::move(cria)), restricao);
    s.remove = std::move(remove);
    return s;
}

// Stores the guard query in somenteSe; the helpers below build such queries.
Statement quando(Statement s, std::string consulta) {
    s.somenteSe = std::move(consulta);
    return s;
}

namespace {
// RDB$DATABASE holds exactly one row. So these queries yield one row when the test passes and none
// when it fails, however many rows the subquery returns.
std::string seExiste(const std::string& sub) { return "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (" + sub + ")"; }
std::string seNaoExiste(const std::string& sub) { return "SELECT 1 FROM RDB$DATABASE WHERE NOT EXISTS (" + sub + ")"; }
// Names are pasted between quotes as given. They must be spelt as the catalogue stores them, which
// is upper case for unquoted names.
std::string campo(const std::string& tab, const std::string& col) {
    return "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + tab + "' AND RDB$FIELD_NAME = '" + col +
           "'";
}
}  // namespace

std::string haColuna(const std::string& tab, const std::string& col) { return seExiste(campo(tab, col)); }
std::string semColuna(const std::string& tab, const std::string& col) { return seNaoExiste(campo(tab, col)); }
// RDB$NULL_FLAG is null or 0 for a column that allows nulls. So this finds a row only when the
// column exists and is still optional; a missing column gives none.
std::string colunaAnulavel(const std::string& tab, const std::string& col) {
    return seExiste(campo(tab, col) + " AND COALESCE(RDB$NULL_FLAG, 0) = 0");
}
// Both the table and the constraint name must match.
std::string haRestricao(const std::string& tab, const std::string& nome) {
    return seExiste("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '" + tab +
                    "' AND RDB$CONSTRAINT_NAME = '" + nome + "'");
}
std::string haTabela(const std::string& tab) {
    return seExiste("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tab + "'");
}
std::string semTabela(const std::string& tab) {
    return seNaoExiste("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tab + "'");
}
std::string haGatilho(const std::string& nome) {
    return seExiste("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + nome + "'");
}
std::string semGatilho(const std::string& nome) {
    return seNaoExiste("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + nome + "'");
}
std::string semExcecao(const std::string& nome) {
    return seNaoExiste("SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = '" + nome + "'");
}
// condicao is pasted as raw SQL after WHERE.
std::string semLinha(const std::string& tab, const std::string& condicao) {
    return seNaoExiste("SELECT 1 FROM " + tab + " WHERE " + condicao);
}

// Walks the catalogue once, in step order and then item order within a step. It keeps a pointer to
// each Statement item that carries a constraint. Later calls return a copy of that first list.
std::vector<const Statement*> comRestricao() {
    static const std::vector<const Statement*> v = [] {
        std::vector<const Statement*> out;
        for (const auto& passo : catalogo())
            for (const auto& it : passo.items)
                if (const auto* s = std::get_if<Statement>(&it); s && s->restricao) out.push_back(s);
        return out;
    }();
    return v;
}

}  // namespace steps
