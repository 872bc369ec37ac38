// Privileges on the system's objects, relative to their owners.
#include "engine/conferencia/privilegios.h"

#include <algorithm>
#include <map>
#include <vector>

namespace engine::conferencia {

namespace {

// The text of column `i`, with NULL read as "".
std::string tx(const fb::Row& r, std::size_t i) { return r.at(i).value_or(""); }
// Column `i` as a number: NULL or empty gives 0, so a missing user type or grant option reads as
// 0.
long nu(const fb::Row& r, std::size_t i) { return r.at(i) && !r.at(i)->empty() ? std::stol(*r.at(i)) : 0; }

// The privileges in the order GRANT lists them.
int ordem(const std::string& p) {
    // The position in "SIUDRX" of the first letter, so SELECT sorts first and EXECUTE last; an
    // empty privilege looks up '?', and that or any unknown letter gives 99, after every known
    // one.
    static const std::string letras = "SIUDRX";
    const auto i = letras.find(p.empty() ? '?' : p[0]);
    return i == std::string::npos ? 99 : static_cast<int>(i);
}

std::string nomePrivilegio(const std::string& p, const std::string& coluna) {
    static const std::map<std::string, std::string> nomes = {{"S", "SELECT"}, {"I", "INSERT"},     {"U", "UPDATE"},
                                                             {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"}};
    const auto it = nomes.find(p);
    // An unknown letter is kept as it stands; a column privilege names its column, e.g. "U" on
    // column C gives "UPDATE (C)".
    return (it == nomes.end() ? p : it->second) + (coluna.empty() ? "" : " (" + coluna + ")");
}

// Who holds a privilege, as the object names say it.
std::string quem(const std::string& usuario, long tipo, const std::string& dono) {
    // `tipo` is the grantee's user type as the query reads it; a user equal to the object's owner
    // reads "do dono", so the same grants compare equal whoever owns the database.
    switch (tipo) {
        case 8:
            if (usuario == dono) return "do dono";
            if (usuario == "PUBLIC") return "de PUBLIC";
            return "do usuário " + usuario;
        case 13: return "do papel " + usuario;
        case 1: return "da visão " + usuario;
        case 2: return "do gatilho " + usuario;
        case 5: return "do procedimento " + usuario;
        case 15: return "da função " + usuario;
        case 18: return "do pacote " + usuario;
    }
    // Any other type keeps its number, e.g. "de X (tipo 3)".
    return "de " + usuario + " (tipo " + std::to_string(tipo) + ")";
}

// One privilege of one grantee on one object; ordered by GRANT order, then by name, so "UPDATE"
// sorts before "UPDATE (C)".
struct Concedido {
    int ordem;
    std::string nome;
    bool podeConceder;
    bool operator<(const Concedido& o) const { return ordem != o.ordem ? ordem < o.ordem : nome < o.nome; }
};

// The names joined by ", "; with `soOsConcedidos`, only those held with grant option, giving ""
// when there are none.
std::string lista(const std::vector<Concedido>& v, bool soOsConcedidos) {
    std::string s;
    for (const auto& c : v)
        if (!soOsConcedidos || c.podeConceder) s += (s.empty() ? "" : ", ") + c.nome;
    return s;
}

}  // namespace

std::map<std::string, std::map<std::string, std::string>> lePrivilegios(fb::Transaction& t) {
    std::map<std::string, std::map<std::string, std::string>> e;
    // Tables and views are objects of type 0 (views of type 1 too, on some
    // versions); procedures of type 5. Packaged procedures are not the system's.
    const fb::Result r = t.query(
        "SELECT TRIM(P.RDB$RELATION_NAME), TRIM(P.RDB$USER), P.RDB$USER_TYPE, TRIM(P.RDB$PRIVILEGE),"
        " P.RDB$GRANT_OPTION, TRIM(P.RDB$FIELD_NAME),"
        " IIF(P.RDB$OBJECT_TYPE = 5, 'P', IIF(R.RDB$VIEW_BLR IS NULL, 'T', 'V')),"
        " TRIM(COALESCE(R.RDB$OWNER_NAME, PR.RDB$OWNER_NAME))"
        " FROM RDB$USER_PRIVILEGES P"
        " LEFT JOIN RDB$RELATIONS R ON P.RDB$OBJECT_TYPE IN (0, 1) AND R.RDB$RELATION_NAME = P.RDB$RELATION_NAME"
        " LEFT JOIN RDB$PROCEDURES PR ON P.RDB$OBJECT_TYPE = 5 AND PR.RDB$PROCEDURE_NAME = P.RDB$RELATION_NAME"
        " AND PR.RDB$PACKAGE_NAME IS NULL"
        " WHERE P.RDB$OBJECT_TYPE IN (0, 1, 5) AND P.RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R', 'X')"
        " AND (COALESCE(R.RDB$SYSTEM_FLAG, 1) = 0 OR COALESCE(PR.RDB$SYSTEM_FLAG, 1) = 0)");
    // Keyed by the whole object name, so one grantee's privileges on each object gather in one
    // entry whatever order the rows come in.
    std::map<std::string, std::pair<std::string, std::vector<Concedido>>> porQuem;  // object -> (its kind, privileges)
    for (const auto& l : r.rows) {
        const std::string objeto = tx(l, 0), especie = tx(l, 6);
        const std::string sobre = especie == "P"   ? "sobre o procedimento "
                                  : especie == "V" ? "sobre a visão "
                                                   : "sobre a tabela ";
        // E.g. "privilégios de PUBLIC sobre a visão V".
        const std::string nome = "privilégios " + quem(tx(l, 1), nu(l, 2), tx(l, 7)) + " " + sobre + objeto;
        auto& [rel, v] = porQuem[nome];
        // Procedures keep "", so they get no "tabela" attribute.
        rel = especie == "P" ? "" : objeto;
        // A grant option above 0 means the grantee may pass the privilege on.
        Concedido c{ordem(tx(l, 3)), nomePrivilegio(tx(l, 3), tx(l, 5)), nu(l, 4) > 0};
        // The same privilege seen twice becomes one entry, grantable if any of its rows is.
        const auto igual = std::find_if(v.begin(), v.end(), [&](const Concedido& x) { return x.nome == c.nome; });
        if (igual == v.end()) v.push_back(c);
        else igual->podeConceder = igual->podeConceder || c.podeConceder;  // granted twice, by two grantors
    }
    for (auto& [nome, par] : porQuem) {
        auto& [rel, v] = par;
        // Sorting by GRANT order makes the listed text independent of the order the rows were read
        // in.
        std::sort(v.begin(), v.end());
        auto& a = e[nome];
        a["privilégios"] = lista(v, false);
        const std::string concede = lista(v, true);
        if (!concede.empty()) a["pode conceder"] = concede;
        if (!rel.empty()) a["tabela"] = rel;  // gone with its table or view
    }
    return e;
}

}  // namespace engine::conferencia
