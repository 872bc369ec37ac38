// Reading a schema from the system tables, and comparing two.
#include "engine/conferencia/esquema.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "engine/conferencia/diferenca_linhas.h"
#include "engine/conferencia/privilegios.h"

namespace engine::conferencia {

namespace {

// A NULL column reads as an empty string.
std::string tx(const fb::Row& r, std::size_t i) { return r.at(i).value_or(""); }
// NULL and empty both read as 0; any other text goes through std::stol, which throws when the text
// is not a number.
long nu(const fb::Row& r, std::size_t i) { return r.at(i) && !r.at(i)->empty() ? std::stol(*r.at(i)) : 0; }
bool nulo(const fb::Row& r, std::size_t i) { return !r.at(i).has_value(); }

// Strips spaces, tabs, CR and LF from both ends; a string made only of these becomes empty.
std::string apara(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    const auto e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The select list of a field's type, RDB$FIELDS as F left-joined to
// RDB$CHARACTER_SETS as CS; tipo() reads it from column `i`.
constexpr const char* kTipo =
    "F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH,"
    " F.RDB$SEGMENT_LENGTH, TRIM(CS.RDB$CHARACTER_SET_NAME), F.RDB$FIELD_LENGTH";
// The LEFT JOIN keeps fields that have no matching character set. Their name comes back NULL,
// reads as "", and adds no CHARACTER SET.
constexpr const char* kJuntaCharset =
    " LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID";

// Reads the eight kTipo columns from column i on and spells the type as a declaration would.
// Integer codes with subtype 1 or 2, or with a nonzero scale, become NUMERIC or DECIMAL, and the
// scale is stored negative: precision 15, scale -2, subtype 1 gives "NUMERIC(15,2)". Text length
// is the character length, or the field length when that is NULL. A code not listed becomes "tipo
// N", so it is still compared.
std::string tipo(const fb::Row& r, std::size_t i) {
    const long t = nu(r, i), sub = nu(r, i + 1), prec = nu(r, i + 2), escala = nu(r, i + 3);
    const long comp = nulo(r, i + 4) ? nu(r, i + 7) : nu(r, i + 4);
    const std::string cs = tx(r, i + 6);
    const std::string comCs = cs.empty() ? "" : " CHARACTER SET " + cs;
    switch (t) {
        case 7:
        case 8:
        case 16:
            if (sub == 1 || sub == 2 || escala != 0)
                return std::string(sub == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(prec) + "," +
                       std::to_string(-escala) + ")";
            return t == 7 ? "SMALLINT" : t == 8 ? "INTEGER" : "BIGINT";
        case 10: return "FLOAT";
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 23: return "BOOLEAN";
        case 14: return "CHAR(" + std::to_string(comp) + ")" + comCs;
        case 37: return "VARCHAR(" + std::to_string(comp) + ")" + comCs;
        case 261:
            return "BLOB SUB_TYPE " + std::to_string(sub) + " SEGMENT SIZE " + std::to_string(nu(r, i + 5)) +
                   (sub == 1 ? comCs : "");
    }
    return "tipo " + std::to_string(t);
}

// Stored defaults keep their DEFAULT keyword. Dropping it, in any letter case, leaves the bare
// value, so "DEFAULT 0" and "default 0" both read "0". substr copes with sources shorter than
// seven characters.
std::string padrao(const std::string& fonte) {
    std::string s = normalizaFonte(fonte);
    std::string cabeca = s.substr(0, 7);
    for (char& c : cabeca) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return cabeca == "DEFAULT" ? apara(s.substr(7)) : s;
}

// Applied to a column's field source: a field with this prefix is treated as the column's own, and
// any other name as a domain.
bool doSistema(const std::string& nome) { return nome.rfind("RDB$", 0) == 0; }
// Constraints with this prefix are keyed by table and columns or condition instead of by name, so
// two databases whose generated names differ still match.
bool nomeAutomatico(const std::string& nome) { return nome.rfind("INTEG_", 0) == 0; }

std::string junta(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// BEFORE/AFTER and the actions of a table trigger's RDB$TRIGGER_TYPE.
std::string tipoGatilho(long t) {
    if (t < 1 || t > 114) return "tipo " + std::to_string(t);
    long v = t + 1;
    std::string s = (v & 1) ? "AFTER" : "BEFORE";
    v >>= 1;
    std::string acoes;
    for (; v; v >>= 2) {
        const long a = v & 3;
        acoes += std::string(acoes.empty() ? " " : " OR ") + (a == 1 ? "INSERT" : a == 2 ? "UPDATE" : "DELETE");
    }
    return s + acoes;
}

// An empty rule is shown as RESTRICT, so it compares equal to an explicit RESTRICT.
std::string regra(const std::string& r) { return r.empty() ? "RESTRICT" : r; }

}  // namespace

// All queries run in one read-only transaction, so every part comes from the same snapshot. Each
// object is an entry keyed by its kind and name, holding a map of attributes, and later sections
// look up entries that earlier ones created. The system flag, and for domains the RDB$ prefix,
// keep the read to user objects.
Esquema le(fb::Attachment& db) {
    Esquema e;
    auto& o = e.objetos;
    fb::Transaction t = db.beginReadOnly();

    // Tables and views.
    std::set<std::string> visoes;
    for (const auto& r : t.query("SELECT TRIM(R.RDB$RELATION_NAME), IIF(R.RDB$VIEW_BLR IS NULL, 0, 1),"
                                 " R.RDB$VIEW_SOURCE, R.RDB$RELATION_TYPE FROM RDB$RELATIONS R"
                                 " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")
                             .rows) {
        // A relation with view BLR is a view; every other one is a table.
        if (nu(r, 1)) {
            visoes.insert(tx(r, 0));
            o["visão " + tx(r, 0)]["consulta"] = fonteEmLinhas(tx(r, 2));
        } else {
            auto& a = o["tabela " + tx(r, 0)];
            // Only temporary tables get a tipo attribute: any relation type above 1 is labelled
            // temporary, with its own label for 4.
            if (nu(r, 3) > 1) a["tipo"] = nu(r, 3) == 4 ? "temporária (linhas da transação)" : "temporária";
        }
    }

    // Columns of both; their position does not count.
    for (const auto& r :
         t.query(std::string("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE),"
                             " RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE, F.RDB$NULL_FLAG,"
                             " F.RDB$COMPUTED_SOURCE, TRIM(CO.RDB$COLLATION_NAME), RF.RDB$COLLATION_ID, ") +
                 kTipo +
                 " FROM RDB$RELATION_FIELDS RF"
                 " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
                 " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE" +
                 kJuntaCharset +
                 " LEFT JOIN RDB$COLLATIONS CO ON CO.RDB$COLLATION_ID = RF.RDB$COLLATION_ID"
                 " AND CO.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
                 " WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0")
             .rows) {
        // The key holds the table and column but no position, so a column that moved is not a
        // difference.
        auto& a = o["coluna " + tx(r, 0) + "." + tx(r, 1)];
        const std::string fonte = tx(r, 2);
        const bool propria = doSistema(fonte);  // declared with a plain type: a field of its own
        // A column on a domain is described by the domain's name; the domain's own type,
        // nullability and default are compared under the domain's entry.
        a["tipo"] = propria ? tipo(r, 10) : "domínio " + fonte;
        // The column's own NOT NULL flag always counts; the field's flag counts only when the
        // field is the column's own.
        const bool naoNulo = nu(r, 3) == 1 || (propria && nu(r, 6) == 1);
        a["nulo"] = naoNulo ? "NOT NULL" : "aceita nulo";
        // A default on the column itself wins. The field's default is used only for the column's
        // own field, never for a domain's, and whitespace-only defaults are dropped.
        const std::string def = !nulo(r, 4) ? tx(r, 4) : propria ? tx(r, 5) : "";
        if (!apara(def).empty()) a["padrão"] = padrao(def);
        if (!apara(tx(r, 7)).empty()) a["cálculo"] = fonteEmLinhas(tx(r, 7));
        // A collation is recorded only when the column sets a collation id above 0 and the join
        // found its name.
        if (nu(r, 9) > 0 && !tx(r, 8).empty()) a["ordenação"] = tx(r, 8);
    }

    // Domains.
    for (const auto& r : t.query(std::string("SELECT TRIM(F.RDB$FIELD_NAME), F.RDB$NULL_FLAG, F.RDB$DEFAULT_SOURCE,"
                                             " F.RDB$VALIDATION_SOURCE, ") +
                                 kTipo + " FROM RDB$FIELDS F" + kJuntaCharset +
                                 " WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$FIELD_NAME NOT STARTING 'RDB$'")
                             .rows) {
        // The filter on names starting RDB$ keeps the columns' own fields out of the domain list.
        auto& a = o["domínio " + tx(r, 0)];
        a["tipo"] = tipo(r, 4);
        a["nulo"] = nu(r, 1) == 1 ? "NOT NULL" : "aceita nulo";
        if (!apara(tx(r, 2)).empty()) a["padrão"] = padrao(tx(r, 2));
        if (!apara(tx(r, 3)).empty()) a["verificação"] = fonteEmLinhas(tx(r, 3));
    }

    // Indices with their columns, in order.
    struct Indice {
        std::string tabela, expressao;
        std::vector<std::string> colunas;
        bool unico = false, descendente = false, inativo = false;
    };
    // There is one row per index segment, in position order. The index's values are rewritten with
    // each row and each segment is appended, so colunas ends in declared order. An expression
    // index gets one row with a NULL segment from the LEFT JOIN, which adds no column.
    std::map<std::string, Indice> indices;
    for (const auto& r : t.query("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), I.RDB$UNIQUE_FLAG,"
                                 " I.RDB$INDEX_TYPE, I.RDB$INDEX_INACTIVE, I.RDB$EXPRESSION_SOURCE,"
                                 " TRIM(S.RDB$FIELD_NAME)"
                                 " FROM RDB$INDICES I"
                                 " LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME"
                                 " WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                                 " ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION")
                             .rows) {
        Indice& i = indices[tx(r, 0)];
        i.tabela = tx(r, 1);
        i.unico = nu(r, 2) == 1;
        i.descendente = nu(r, 3) == 1;
        i.inativo = nu(r, 4) == 1;
        i.expressao = fonteEmLinhas(tx(r, 5));
        if (!nulo(r, 6)) i.colunas.push_back(tx(r, 6));
    }
    // Formats an index's columns as "(A, B)"; an unknown or empty index name gives "()".
    const auto colunas = [&](const std::string& indice) {
        const auto i = indices.find(indice);
        return "(" + (i == indices.end() ? std::string() : junta(i->second.colunas)) + ")";
    };
    const auto estado = [](Atributos& a, const Indice& i) {
        a["ordem"] = i.descendente ? "descendente" : "ascendente";
        a["ativo"] = i.inativo ? "não" : "sim";
    };

    // Keys and checks; the indices that back them are described with them.
    std::map<std::string, std::string> checks;
    // A check's condition is the source of its trigger of type 1; no other trigger of the check is
    // read.
    for (const auto& r : t.query("SELECT TRIM(CC.RDB$CONSTRAINT_NAME), T.RDB$TRIGGER_SOURCE"
                                 " FROM RDB$CHECK_CONSTRAINTS CC"
                                 " JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = CC.RDB$TRIGGER_NAME"
                                 " WHERE T.RDB$TRIGGER_TYPE = 1")
                             .rows)
        checks[tx(r, 0)] = fonteEmLinhas(tx(r, 1));
    const fb::Result restricoes = t.query(
        "SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE), TRIM(RC.RDB$RELATION_NAME),"
        " TRIM(RC.RDB$INDEX_NAME), TRIM(REF.RDB$CONST_NAME_UQ), TRIM(REF.RDB$UPDATE_RULE),"
        " TRIM(REF.RDB$DELETE_RULE)"
        " FROM RDB$RELATION_CONSTRAINTS RC"
        " JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RC.RDB$RELATION_NAME"
        " LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME"
        " WHERE RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL' AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0");
    std::map<std::string, std::string> alvo;  // a key's table and columns, for the foreign keys pointing at it
    // Indices that back a constraint are described with the key and skipped in the index list
    // below.
    std::set<std::string> indicesDeChave;
    for (const auto& r : restricoes.rows) {
        if (!tx(r, 3).empty()) indicesDeChave.insert(tx(r, 3));
        // The first pass collects every constraint's table and columns, so a foreign key can name
        // its target in whatever order the rows come.
        alvo[tx(r, 0)] = tx(r, 2) + " " + colunas(tx(r, 3));
    }
    for (const auto& r : restricoes.rows) {
        const std::string nome = tx(r, 0), qual = tx(r, 1), tabela = tx(r, 2), indice = tx(r, 3);
        const bool automatico = nomeAutomatico(nome);
        std::string chave;
        if (qual == "CHECK") {
            const std::string cond = checks.count(nome) ? checks[nome] : "";
            // An automatic check is keyed by its table plus its condition in the form Firebird
            // reads it, so it matches across databases despite generated names. A check with no
            // trigger source gets an empty condition.
            chave = automatico ? "verificação de " + tabela + " " + formaLida(cond) : "verificação " + nome;
            auto& a = o[chave];
            a["tabela"] = tabela;
            a["condição"] = cond;
            continue;
        }
        const std::string especie = qual == "PRIMARY KEY" ? "chave primária"
                                    : qual == "UNIQUE"    ? "chave única"
                                                          : "chave estrangeira";
        // Named keys keep their name. Automatic ones are keyed by their table (a primary key, one
        // per table) or by table and columns (unique and foreign keys).
        if (!automatico) chave = especie + " " + nome;
        else if (qual == "PRIMARY KEY") chave = especie + " de " + tabela;
        else chave = especie + " de " + tabela + " " + colunas(indice);
        auto& a = o[chave];
        a["tabela"] = tabela;
        a["colunas"] = colunas(indice);
        // Order and active state come from the backing index, when that index was read.
        if (indices.count(indice)) estado(a, indices[indice]);
        if (qual == "FOREIGN KEY") {
            // The referenced key is shown as its table and columns, or by its bare name when it
            // was not among the constraints read.
            a["referência"] = alvo.count(tx(r, 4)) ? alvo[tx(r, 4)] : tx(r, 4);
            a["ao atualizar"] = regra(tx(r, 5));
            a["ao apagar"] = regra(tx(r, 6));
        }
    }
    // Indices that back no constraint are listed by name, with their expression if they have one
    // and otherwise their column list.
    for (const auto& [nome, i] : indices) {
        if (indicesDeChave.count(nome)) continue;
        auto& a = o["índice " + nome];
        a["tabela"] = i.tabela;
        if (!i.expressao.empty()) a["expressão"] = i.expressao;
        else a["colunas"] = "(" + junta(i.colunas) + ")";
        a["único"] = i.unico ? "sim" : "não";
        estado(a, i);
    }

    // Triggers (those of the checks belong to them).
    for (const auto& r : t.query("SELECT TRIM(T.RDB$TRIGGER_NAME), TRIM(T.RDB$RELATION_NAME), T.RDB$TRIGGER_TYPE,"
                                 " T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_INACTIVE, T.RDB$TRIGGER_SOURCE"
                                 " FROM RDB$TRIGGERS T"
                                 " LEFT JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$TRIGGER_NAME = T.RDB$TRIGGER_NAME"
                                 " WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND CC.RDB$TRIGGER_NAME IS NULL")
                             .rows) {
        auto& a = o["gatilho " + tx(r, 0)];
        a["tabela"] = tx(r, 1);
        a["tipo"] = tipoGatilho(nu(r, 2));
        a["posição"] = std::to_string(nu(r, 3));
        // An inactive flag of 1 shows "não"; any other value shows "sim".
        a["ativo"] = nu(r, 4) == 1 ? "não" : "sim";
        a["código"] = fonteEmLinhas(tx(r, 5));
    }

    // Procedures and their parameters, in order.
    for (const auto& r : t.query("SELECT TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES"
                                 " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL")
                             .rows) {
        auto& a = o["procedimento " + tx(r, 0)];
        a["código"] = fonteEmLinhas(tx(r, 1));
        // Both lists start as "()", so a procedure without parameters still has the two attributes
        // to compare; the loop below overwrites them.
        a["entrada"] = "()";
        a["saída"] = "()";
    }
    std::map<std::string, std::vector<std::string>> parametros;
    for (const auto& r :
         t.query(std::string("SELECT TRIM(PP.RDB$PROCEDURE_NAME), PP.RDB$PARAMETER_TYPE, TRIM(PP.RDB$PARAMETER_NAME),"
                             " TRIM(PP.RDB$FIELD_SOURCE), PP.RDB$NULL_FLAG, PP.RDB$DEFAULT_SOURCE,"
                             " PP.RDB$PARAMETER_MECHANISM, TRIM(PP.RDB$RELATION_NAME), TRIM(PP.RDB$FIELD_NAME), ") +
                 kTipo +
                 " FROM RDB$PROCEDURE_PARAMETERS PP"
                 " JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE" +
                 kJuntaCharset +
                 " WHERE PP.RDB$PACKAGE_NAME IS NULL AND COALESCE(PP.RDB$SYSTEM_FLAG, 0) = 0"
                 " ORDER BY PP.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER")
             .rows) {
        // Builds a declaration. After the name comes TYPE OF the column or domain when the
        // mechanism is 1, otherwise a spelled-out type for a field of its own, otherwise the
        // domain's name. NOT NULL and DEFAULT follow when set.
        std::string p = tx(r, 2) + " ";
        if (nu(r, 6) == 1) p += "TYPE OF " + (tx(r, 7).empty() ? tx(r, 3) : "COLUMN " + tx(r, 7) + "." + tx(r, 8));
        else p += doSistema(tx(r, 3)) ? tipo(r, 9) : tx(r, 3);
        if (nu(r, 4) == 1) p += " NOT NULL";
        if (!apara(tx(r, 5)).empty()) p += " DEFAULT " + padrao(tx(r, 5));
        // Parameter type 0 goes to entrada and any other to saída. The key joins the procedure
        // name and the list name around '\1', so one map gathers both lists, already in parameter
        // order from the query.
        parametros[tx(r, 0) + (nu(r, 1) == 0 ? "\1entrada" : "\1saída")].push_back(p);
    }
    // Each key is split at '\1' back into procedure and attribute; parameters of a procedure that
    // was not read are dropped.
    for (const auto& [k, v] : parametros) {
        const auto corte = k.find('\1');
        const auto it = o.find("procedimento " + k.substr(0, corte));
        if (it != o.end()) it->second[k.substr(corte + 1)] = "(" + junta(v) + ")";
    }

    // Generators record only that they exist: operator[] creates an entry with no attributes.
    for (const auto& r :
         t.query("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").rows)
        o["gerador " + tx(r, 0)];
    for (const auto& r :
         t.query(
              "SELECT TRIM(RDB$EXCEPTION_NAME), RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
             .rows)
        o["exceção " + tx(r, 0)]["mensagem"] = tx(r, 1);
    // Privilege entries replace any entry with the same key.
    for (auto& [nome, a] : lePrivilegios(t)) o[nome] = std::move(a);
    t.commit();
    return e;
}

namespace {

// Long texts are shown by their start, or around where two of them part.
constexpr std::size_t kTrecho = 60;

// Cuts at kTrecho bytes and steps back over UTF-8 continuation bytes (10xxxxxx), so no multi-byte
// character is split, then appends "…". Texts of up to 60 bytes come back unchanged.
std::string curto(const std::string& v) {
    if (v.size() <= kTrecho) return v;
    std::size_t n = kTrecho;
    while (n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;  // not inside a character
    return v.substr(0, n) + "…";
}

// Starts half a kTrecho before the first differing byte, moves back to a character start, then
// shortens with curto; a leading "…" marks a cut start. Example: a difference at byte 100 is shown
// from byte 70.
std::string trecho(const std::string& v, std::size_t desde) {
    std::size_t b = desde > kTrecho / 2 ? desde - kTrecho / 2 : 0;
    while (b > 0 && (static_cast<unsigned char>(v[b]) & 0xC0) == 0x80) --b;
    std::string s = v.substr(b);
    std::string r = curto(s);
    return (b > 0 ? "…" : "") + r;
}

std::string valor(const std::string& attr, const std::string& v) { return attr + " \"" + v + "\""; }

// What a message shows of an attribute's value: a source on one line.
std::string mostra(const std::string& attr, const std::string& v) { return eFonte(attr) ? normalizaFonte(v) : v; }

// Source attributes are equal when mesmaFonte says so; every other attribute must match exactly.
bool iguais(const std::string& attr, const std::string& x, const std::string& y) {
    return eFonte(attr) ? mesmaFonte(x, y) : x == y;
}

// Lists each attribute except those marked as the version's alone, each value in one-line form and
// shortened, for the lines about an object found on one side only.
std::string resumo(const Atributos& a) {
    if (a.empty()) return "";
    std::string s;
    for (const auto& [k, v] : a)
        if (!soDaVersao(k)) s += (s.empty() ? "" : ", ") + valor(k, curto(mostra(k, v)));
    return s;
}

}  // namespace

// Attributes whose names start with kSoDaVersao are kept out of the comparisons and summaries of
// compara.
bool soDaVersao(const std::string& atributo) { return atributo.rfind(kSoDaVersao, 0) == 0; }

// These attributes hold source text. They are compared by mesmaFonte, shown in one-line form, and
// diffed line by line in fontesDiferentes.
bool eFonte(const std::string& atributo) {
    static const std::set<std::string> fontes = {"código", "consulta",    "condição", "cálculo",
                                                 "padrão", "verificação", "expressão"};
    return fontes.count(atributo) > 0;
}

// Both object maps are sorted by key, so one merge pass pairs the entries. A key on one side only
// gives one line, and a key on both sides gives one line per differing attribute. Objects of a
// table or view that exists on one side only are left out, because the line about the relation
// covers them.
std::vector<std::string> compara(const Esquema& esperado, const Esquema& banco, int versao) {
    const std::string aVersao = "a versão " + std::to_string(versao);
    // A table or view on one side only takes its columns, keys, indices and
    // triggers with it: one line says it.
    std::set<std::string> soNaVersao, soNoBanco;
    // Gives the relation's name for a "tabela " or "visão " key, and "" for any other kind.
    const auto relacao = [](const std::string& obj) {
        for (const char* k : {"tabela ", "visão "})
            if (obj.rfind(k, 0) == 0) return obj.substr(std::string(k).size());
        return std::string();
    };
    for (const auto& [obj, a] : esperado.objetos)
        if (const auto r = relacao(obj); !r.empty() && !banco.objetos.count(obj)) soNaVersao.insert(r);
    for (const auto& [obj, a] : banco.objetos)
        if (const auto r = relacao(obj); !r.empty() && !esperado.objetos.count(obj)) soNoBanco.insert(r);
    // An object belongs to such a relation when it is a column "coluna T.c" of T, or when its
    // tabela attribute names the relation. Table entries themselves never count, so their own line
    // still appears.
    const auto daRelacao = [](const std::string& obj, const Atributos& a, const std::set<std::string>& rels) {
        if (obj.rfind("coluna ", 0) == 0) {
            const auto ponto = obj.find('.', 7);
            if (ponto != std::string::npos && rels.count(obj.substr(7, ponto - 7))) return true;
        }
        const auto t = a.find("tabela");
        return t != a.end() && rels.count(t->second) && obj.rfind("tabela ", 0) != 0;
    };
    std::vector<std::string> out;
    auto e = esperado.objetos.begin();
    auto b = banco.objetos.begin();
    while (e != esperado.objetos.end() || b != banco.objetos.end()) {
        // Only the expected side has this key: the database side is exhausted, or its next key
        // sorts later.
        if (b == banco.objetos.end() || (e != esperado.objetos.end() && e->first < b->first)) {
            if (daRelacao(e->first, e->second, soNaVersao)) {
                ++e;
                continue;
            }
            const std::string r = resumo(e->second);
            out.push_back(e->first + ": " + aVersao + " tem" + (r.empty() ? "" : " (" + r + ")") +
                          "; o banco de dados não tem.");
            ++e;
            continue;
        }
        if (e == esperado.objetos.end() || b->first < e->first) {
            if (daRelacao(b->first, b->second, soNoBanco)) {
                ++b;
                continue;
            }
            const std::string r = resumo(b->second);
            out.push_back(b->first + ": " + aVersao + " não tem; o banco de dados tem" +
                          (r.empty() ? "" : " (" + r + ")") + ".");
            ++b;
            continue;
        }
        // One line per attribute that differs.
        std::set<std::string> nomes;
        for (const auto& [k, v] : e->second)
            if (!soDaVersao(k)) nomes.insert(k);
        for (const auto& [k, v] : b->second)
            if (!soDaVersao(k)) nomes.insert(k);
        // The names come from the union of both sides, so an attribute missing on one side is
        // reported as well.
        for (const auto& k : nomes) {
            const auto ie = e->second.find(k), ib = b->second.find(k);
            const bool he = ie != e->second.end(), hb = ib != b->second.end();
            if (he && hb && iguais(k, ie->second, ib->second)) continue;
            std::string ve = "não tem " + k, vb = "não tem " + k;
            if (he && hb) {
                // Long texts are shown where they part (sources as Firebird
                // reads them; their one-line forms are as long as those).
                const std::string x = mostra(k, ie->second), y = mostra(k, ib->second);
                const std::string lx = eFonte(k) ? formaLida(ie->second) : x;
                const std::string ly = eFonte(k) ? formaLida(ib->second) : y;
                std::size_t i = 0;
                while (i < lx.size() && i < ly.size() && lx[i] == ly[i]) ++i;
                // When either value is longer than kTrecho, both are cut around i, so the two
                // quotes show the same place. Example: two 100-byte values that differ at byte 80
                // are both shown from byte 50.
                const bool longos = x.size() > kTrecho || y.size() > kTrecho;
                ve = "tem " + valor(k, longos ? trecho(x, i) : x);
                vb = "tem " + valor(k, longos ? trecho(y, i) : y);
            } else if (he) {
                ve = "tem " + valor(k, curto(mostra(k, ie->second)));
            } else {
                vb = "tem " + valor(k, curto(mostra(k, ib->second)));
            }
            out.push_back(e->first + ": " + aVersao + " " + ve + "; o banco de dados " + vb + ".");
        }
        ++e;
        ++b;
    }
    return out;
}

// For each object on both sides, every source attribute present on both that mesmaFonte calls
// different gets a unified diff of its lines, which are also matched by mesmaFonte. Sources
// missing on one side are left to compara.
std::vector<std::string> fontesDiferentes(const Esquema& esperado, const Esquema& banco, int versao) {
    std::vector<std::string> out;
    const LinhasIguais mesmaLinha = [](const std::string& x, const std::string& y) { return mesmaFonte(x, y); };
    for (const auto& [obj, a] : esperado.objetos) {
        const auto b = banco.objetos.find(obj);
        if (b == banco.objetos.end()) continue;
        for (const auto& [k, v] : a) {
            if (!eFonte(k)) continue;
            const auto ib = b->second.find(k);
            if (ib == b->second.end() || mesmaFonte(v, ib->second)) continue;
            std::string d = diffUnificado(linhas(v), linhas(ib->second), mesmaLinha,
                                          "a versão " + std::to_string(versao), "o banco de dados");
            // Lines that differ only in blanks inside them, or in where the
            // text breaks: the one-line forms show it.
            if (d.empty())
                d = diffUnificado({normalizaFonte(v)}, {normalizaFonte(ib->second)}, mesmaLinha,
                                  "a versão " + std::to_string(versao), "o banco de dados");
            // The final newline is dropped, so the entry ends with its last diff line.
            if (!d.empty() && d.back() == '\n') d.pop_back();
            out.push_back(obj + ", " + k + ":\n" + d);
        }
    }
    return out;
}

namespace {

// The backslash is doubled first, so that desescapa can tell an escaped newline, CR or tab from a
// literal backslash followed by n, r or t. Escaping newlines keeps each record on one line, and
// escaping tabs leaves the separator tab as the only raw tab.
std::string escapa(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default: r += c;
        }
    }
    return r;
}

// A backslash escapes the next character: n, r and t map back, and any other character, such as a
// second backslash, stands for itself. A lone backslash at the end is kept.
std::string desescapa(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        const char c = s[++i];
        r += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return r;
}

}  // namespace

// Writes an "O" line for each object, then an "A key<TAB>value" line for each of its attributes,
// in the maps' sorted order, so equal schemas give the same text. An object without attributes
// still gets its line.
std::string serializa(const Esquema& e) {
    std::string s;
    for (const auto& [obj, attrs] : e.objetos) {
        s += "O " + escapa(obj) + "\n";
        for (const auto& [k, v] : attrs) s += "A " + escapa(k) + "\t" + escapa(v) + "\n";
    }
    return s;
}

// Each A line attaches to the last O line. Lines before any O line, A lines without a tab and all
// other lines are skipped. The first raw tab is the separator, since tabs inside names are
// escaped. Repeated O lines for one object merge their attributes.
Esquema desserializa(const std::string& texto) {
    Esquema e;
    Atributos* atual = nullptr;
    std::istringstream in(texto);
    std::string l;
    while (std::getline(in, l)) {
        if (l.rfind("O ", 0) == 0) {
            atual = &e.objetos[desescapa(l.substr(2))];
        } else if (l.rfind("A ", 0) == 0 && atual) {
            const auto tab = l.find('\t');
            if (tab == std::string::npos) continue;
            (*atual)[desescapa(l.substr(2, tab - 2))] = desescapa(l.substr(tab + 1));
        }
    }
    return e;
}

}  // namespace engine::conferencia
