// The statements that fill a column from rows a plant holds, each with the
// rows that would make it fail or leave it unfinished, and the rows that a
// step drops by design. A run lists both before the first step; a fill that
// rows stopped is finished by a later run once they allow it, for the rows
// still empty only.
#include <map>
#include <stdexcept>

#include "steps/catalogue.h"

namespace steps {

namespace {

// OP_PARAM holds one row; statements and triggers read it as a singleton.
Impedimento paramRepetido(const std::string& motivo, const std::string& quando = "") {
    Impedimento i;
    i.consulta =
        "SELECT P.COD_PARAM, COUNT(*) FROM OP_PARAM P WHERE (SELECT COUNT(*) FROM OP_PARAM) > 1"
        " GROUP BY P.COD_PARAM";
    i.quando = quando;
    i.rotulo = "COD_PARAM";
    i.motivo = motivo;
    return i;
}

const std::map<std::string, Preenchimento>& preenchimentos() {
    static const std::map<std::string, Preenchimento> t = [] {
        std::map<std::string, Preenchimento> m;

        // Step 2: each tyre takes the NUCLEOS code of its intake record.
        {
            Preenchimento p;
            p.tabela = "OP_CADPNEU";
            p.coluna = "COD_NUCLEO";
            p.descricao = "COD_NUCLEO de cada pneu, copiado da sua entrada (OP_ENTPNEU)";
            // No index of OP_CADPNEU leads with COD_ENTRADA: both tables are
            // read once and sorted together (N 1: an intake row, 0: a tyre).
            Impedimento repetida;
            repetida.consulta =
                "SELECT G.V, SUM(G.N) FROM (SELECT E.COD_ENTRADA AS V, 1 AS N FROM OP_ENTPNEU E"
                " UNION ALL SELECT P.COD_ENTRADA, 0 FROM OP_CADPNEU P) G"
                " GROUP BY G.V HAVING SUM(G.N) > 1 AND MIN(G.N) = 0";
            // The fill's singleton select fails on such an intake.
            repetida.recusadasPeloComando = "SELECT 1 FROM RDB$DATABASE";
            repetida.rotulo = "COD_ENTRADA";
            repetida.motivo = "entrada de pneus com mais de uma linha em OP_ENTPNEU";
            repetida.conjunta = {"OP_ENTPNEU/OP_CADPNEU", "2"};
            Impedimento semNucleo;
            semNucleo.consulta =
                "SELECT E.COD_NUCLEO, COUNT(*) FROM OP_ENTPNEU E"
                " JOIN (SELECT DISTINCT P.COD_ENTRADA FROM OP_CADPNEU P) T ON T.COD_ENTRADA = E.COD_ENTRADA"
                " WHERE E.COD_NUCLEO IS NOT NULL"
                " AND NOT EXISTS (SELECT 1 FROM NUCLEOS N WHERE N.COD_NUCLEO = E.COD_NUCLEO) GROUP BY E.COD_NUCLEO";
            // The step's foreign key on the one column, in place, refuses such a value.
            semNucleo.recusadasPeloComando =
                "SELECT 1 FROM RDB$RELATION_CONSTRAINTS C"
                " JOIN RDB$INDICES I ON I.RDB$INDEX_NAME = C.RDB$INDEX_NAME AND I.RDB$SEGMENT_COUNT = 1"
                " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME AND S.RDB$FIELD_NAME = 'COD_NUCLEO'"
                " JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME"
                " JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ"
                " AND U.RDB$RELATION_NAME = 'NUCLEOS'"
                " WHERE C.RDB$RELATION_NAME = 'OP_CADPNEU' AND C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'";
            // Only an intake whose NUCLEOS code has no row can be listed: the
            // tyres are read only when there is one.
            semNucleo.quando =
                "SELECT FIRST 1 1 FROM OP_ENTPNEU E WHERE E.COD_NUCLEO IS NOT NULL"
                " AND NOT EXISTS (SELECT 1 FROM NUCLEOS N WHERE N.COD_NUCLEO = E.COD_NUCLEO)";
            semNucleo.rotulo = "COD_NUCLEO";
            semNucleo.motivo = "COD_NUCLEO de entrada sem linha correspondente em NUCLEOS";
            p.impedimentos = {repetida, semNucleo};
            p.antesDoPasso = p.impedimentos;
            p.reparo =
                "UPDATE OP_CADPNEU P SET P.COD_NUCLEO = (SELECT S.COD_NUCLEO FROM OP_ENTPNEU S"
                " WHERE S.COD_ENTRADA = P.COD_ENTRADA) WHERE P.COD_NUCLEO IS NULL";
            m["OP_CADPNEU.COD_NUCLEO"] = p;
        }

        // Step 17: MAX_LOTE starts equal to MIN_LOTE.
        {
            Preenchimento p;
            p.tabela = "OP_PARAM";
            p.coluna = "MAX_LOTE";
            p.descricao = "MAX_LOTE igual a MIN_LOTE";
            p.impedimentos = {paramRepetido("OP_PARAM com mais de uma linha; o passo lê uma só")};
            p.antesDoPasso = p.impedimentos;
            p.reparo =
                "UPDATE OP_PARAM SET MAX_LOTE = (SELECT MIN_LOTE FROM OP_PARAM WHERE 1=1) WHERE MAX_LOTE IS NULL";
            m["OP_PARAM.MAX_LOTE"] = p;
        }

        // Step 19: each coverage points at the scraping record of its tyre and pass.
        {
            Preenchimento p;
            p.tabela = "OP_COBERTURA";
            p.coluna = "COD_RASPA";
            p.descricao = "COD_RASPA de cada cobertura, do registro de raspagem do mesmo pneu e reprocesso";
            // The update fires OP_COBERTURA_AU0, which reads OP_PARAM as one row.
            const Impedimento param = paramRepetido(
                "OP_PARAM com mais de uma linha; o gatilho OP_COBERTURA_AU0, que o preenchimento "
                "dispara, lê uma só",
                "SELECT FIRST 1 1 FROM OP_COBERTURA");
            Impedimento semUmaRaspa;
            semUmaRaspa.consulta =
                "SELECT C.COD_COB, C.COD_PNEU, C.REPROCESSO, COUNT(*) FROM OP_COBERTURA C WHERE C.COD_RASPA IS NULL"
                " AND (SELECT COUNT(*) FROM OP_RASPA R WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO ="
                " C.REPROCESSO) <> 1 GROUP BY C.COD_COB, C.COD_PNEU, C.REPROCESSO";
            semUmaRaspa.rotulo = "COD_COB, COD_PNEU, REPROCESSO";
            semUmaRaspa.motivo = "cobertura sem um único registro de raspagem do mesmo pneu e reprocesso";
            semUmaRaspa.relatadoPor = "OP_COBERTURA.COD_RASPA";
            p.impedimentos = {param, semUmaRaspa};
            p.antesDoPasso = {param};  // the coverages are listed with the NOT NULL
            p.reparo =
                "UPDATE OP_COBERTURA C SET C.COD_RASPA = (SELECT MAX(R.COD_RASPA) FROM OP_RASPA R"
                " WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO = C.REPROCESSO)"
                " WHERE C.COD_RASPA IS NULL AND (SELECT COUNT(*) FROM OP_RASPA R"
                " WHERE R.COD_PNEU = C.COD_PNEU AND R.REPROCESSO = C.REPROCESSO) = 1";
            // Unfinished while the column is still optional and a coverage lacks it.
            p.pendente =
                "SELECT FIRST 1 1 FROM OP_COBERTURA WHERE COD_RASPA IS NULL AND EXISTS (SELECT 1 FROM"
                " RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'OP_COBERTURA' AND RDB$FIELD_NAME = 'COD_RASPA'"
                " AND COALESCE(RDB$NULL_FLAG, 0) = 0)";
            m["OP_COBERTURA.COD_RASPA"] = p;
        }
        return m;
    }();
    return t;
}

const std::map<std::string, Descarte>& descartes() {
    static const std::map<std::string, Descarte> t = [] {
        std::map<std::string, Descarte> m;
        // Step 6 replaces OP_CUST_PROD: periods per product give way to
        // periods per cost table, and the old rows go with the old table.
        Descarte d;
        d.tabela = "OP_CUST_PROD";
        d.descricao = "períodos de custo do primeiro formato (por produto)";
        d.existe =
            "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS"
            " WHERE RDB$RELATION_NAME = 'OP_CUST_PROD' AND RDB$FIELD_NAME = 'COD_PROD')"
            " AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS"
            " WHERE RDB$RELATION_NAME = 'OP_CUST_PROD' AND RDB$FIELD_NAME = 'COD_LANC')";
        d.linhas = "SELECT COD_CUS, COD_PROD, DATA_INI, DATA_FIM, VR_CUSTO FROM OP_CUST_PROD ORDER BY COD_CUS";
        d.rotulo = "COD_CUS/COD_PROD/DATA_INI/DATA_FIM/VR_CUSTO";
        m["OP_CUST_PROD"] = d;

        // Step 30 recounts every autoclave's passes from the vulcanization
        // history: a counter that differs from the recount is replaced (by
        // null where there is no history).
        const std::string recontagem =
            "(SELECT COUNT(V.COD_AUTO) FROM OP_CADPNEU P INNER JOIN OP_VULCA V ON V.COD_PNEU = P.COD_PNEU"
            " INNER JOIN OP_ENCAUTCLA E ON E.COD_PNEU = P.COD_PNEU WHERE V.COD_AUTO = A.COD_AUTOCLAVE"
            " GROUP BY V.COD_AUTO)";
        Descarte r;
        r.tabela = "OP_AUTOCLAVE";
        r.descricao = "contadores de passadas (NUMPASATUAL) recontados pelo histórico de vulcanização";
        r.efeito = "substituídas";
        r.existe = "SELECT 1 FROM RDB$DATABASE";
        // Counted once per autoclave: every autoclave with its recount, those
        // whose counter agrees left out as the rows are read.
        r.linhas =
            "SELECT A.COD_AUTOCLAVE, A.NUMPASATUAL, " + recontagem + " FROM OP_AUTOCLAVE A ORDER BY A.COD_AUTOCLAVE";
        r.soDiferentes = true;
        r.rotulo = "COD_AUTOCLAVE/NUMPASATUAL atual/recontado";
        m["OP_AUTOCLAVE.NUMPASATUAL"] = r;
        return m;
    }();
    return t;
}

std::vector<const Statement*> todos(bool (*tem)(const Statement&)) {
    std::vector<const Statement*> out;
    for (const auto& passo : catalogo())
        for (const auto& it : passo.items)
            if (const auto* s = std::get_if<Statement>(&it); s && tem(*s)) out.push_back(s);
    return out;
}

}  // namespace

Statement preenche(Statement s, const std::string& nome) {
    const auto& t = preenchimentos();
    const auto it = t.find(nome);
    if (it == t.end()) throw std::logic_error("preenchimento desconhecido: " + nome);
    s.preenchimento = it->second;
    return s;
}

Statement descarta(Statement s, const std::string& nome) {
    const auto& t = descartes();
    const auto it = t.find(nome);
    if (it == t.end()) throw std::logic_error("descarte desconhecido: " + nome);
    s.descarte = it->second;
    return s;
}

std::vector<const Statement*> comPreenchimento() {
    static const auto v = todos([](const Statement& s) { return s.preenchimento.has_value(); });
    return v;
}

std::vector<const Statement*> comDescarte() {
    static const auto v = todos([](const Statement& s) { return s.descarte.has_value(); });
    return v;
}

}  // namespace steps
