// Generators below the keys they fill.
#include "engine/conferencia/geradores.h"

#include <limits>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace engine::conferencia {

namespace {

// Strips the quotes of a quoted identifier and halves its doubled quotes, so "A""B" becomes A"B.
// An unquoted name is returned as given.
std::string semAspas(const std::string& id) {
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') {
        std::string r;
        for (std::size_t i = 1; i + 1 < id.size(); ++i) {
            r += id[i];
            if (id[i] == '"' && i + 2 < id.size() && id[i + 1] == '"') ++i;
        }
        return r;
    }
    return id;
}

// Always quotes the name and doubles inner quotes, so the name is used exactly as stored, case
// included.
std::string citado(const std::string& nome) {
    std::string r = "\"";
    for (char c : nome) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

// "(A, B)" -> {A, B}
std::vector<std::string> colunasDe(const std::string& lista) {
    std::vector<std::string> v;
    std::string s = lista;
    // Only one outer parenthesis pair and the leading blanks of each item are removed. Trailing
    // blanks stay, but formaLida leaves none before a comma.
    if (!s.empty() && s.front() == '(') s.erase(0, 1);
    if (!s.empty() && s.back() == ')') s.pop_back();
    std::stringstream in(s);
    for (std::string c; std::getline(in, c, ',');) {
        const auto b = c.find_first_not_of(' ');
        if (b != std::string::npos) v.push_back(c.substr(b));
    }
    return v;
}

std::string at(const Atributos& a, const std::string& k) {
    const auto it = a.find(k);
    // A missing attribute reads as "", so tests against "sim" fail for it.
    return it == a.end() ? "" : it->second;
}

// The column's type in `banco`, through its domain when it has one.
bool inteira(const Esquema& banco, const std::string& tabela, const std::string& coluna) {
    const auto c = banco.objetos.find("coluna " + tabela + "." + coluna);
    if (c == banco.objetos.end()) return false;
    std::string tipo = at(c->second, "tipo");
    // A domain type is the domain's own object key, so its type is looked up there. A missing
    // column or domain gives false.
    if (tipo.rfind("domínio ", 0) == 0) {
        const auto d = banco.objetos.find(tipo);
        tipo = d == banco.objetos.end() ? "" : at(d->second, "tipo");
    }
    // regex_match needs the whole text: NUMERIC(18,0) matches, NUMERIC(18,2) does not.
    static const std::regex inteiro(R"((SMALLINT|INTEGER|BIGINT|(NUMERIC|DECIMAL)\([0-9]+,0\)))");
    return std::regex_match(tipo, inteiro);
}

std::optional<long long> umValor(fb::Transaction& t, const std::string& sql) {
    const fb::Result r = t.query(sql);
    // Takes the first column of the first row. No row or a NULL gives nullopt, and a non-numeric
    // text makes stoll throw.
    if (r.rows.empty() || r.rows.front().empty() || !r.rows.front().front()) return std::nullopt;
    return std::stoll(*r.rows.front().front());
}

}  // namespace

// Collects the key columns of each table first, then the columns that the version's code inserts
// itself. It then scans active BEFORE triggers that handle INSERT for NEW.C=GEN_ID(G,n) or NEXT
// VALUE FOR G, and keeps each generator, table and column once.
std::vector<GeradorDeChave> geradoresDeChave(const Esquema& versao) {
    // The columns of each table's keys; those that are a key alone.
    std::map<std::string, std::set<std::string>> emChave;
    std::map<std::string, std::string> chaveSo;  // "T.C" -> the key's name
    for (const auto& [obj, a] : versao.objetos) {
        const bool chave = obj.rfind("chave primária", 0) == 0 || obj.rfind("chave única", 0) == 0;
        const bool unico = obj.rfind("índice ", 0) == 0 && at(a, "único") == "sim" && at(a, "ativo") == "sim";
        if (!chave && !unico) continue;
        const std::string tabela = at(a, "tabela");
        const auto cols = colunasDe(at(a, "colunas"));
        for (const auto& c : cols) emChave[tabela].insert(c);
        // Only a key of one column can be named in the message. emplace keeps the first key found
        // for that column.
        if (cols.size() == 1) chaveSo.emplace(tabela + "." + cols[0], obj);
    }
    // The patterns rely on formaLida: code is upper-cased and has no blanks beside punctuation, so
    // "new.id = gen_id(g, 1)" reads "NEW.ID=GEN_ID(G,1)". Groups: 1 column, 2 GEN_ID generator, 3
    // step, 4 NEXT VALUE generator.
    static const std::string id = R"(([A-Z0-9_$]+|"(?:[^"]|"")+"))";
    static const std::regex preenche("NEW\\." + id + "=(?:GEN_ID\\(" + id + ",([-+]?[0-9]+)\\)|NEXT VALUE FOR " + id +
                                     ")");
    // Columns the version's own code writes with values of its own
    // (INSERT INTO T (..., C, ...)): their keys do not come from the generator.
    static const std::regex insere("INSERT INTO " + id + "\\(([^)]*)\\)");
    std::set<std::string> escritas;
    for (const auto& [obj, a] : versao.objetos) {
        if (obj.rfind("gatilho ", 0) != 0 && obj.rfind("procedimento ", 0) != 0) continue;
        const std::string codigo = formaLida(at(a, "código"));
        for (std::sregex_iterator m(codigo.begin(), codigo.end(), insere), fim; m != fim; ++m)
            for (const auto& c : colunasDe((*m)[2])) escritas.insert(semAspas((*m)[1]) + "." + semAspas(c));
    }
    std::vector<GeradorDeChave> out;
    std::set<std::string> vistos;
    for (const auto& [obj, a] : versao.objetos) {
        if (obj.rfind("gatilho ", 0) != 0 || at(a, "ativo") != "sim") continue;
        const std::string tipo = at(a, "tipo");
        if (tipo.rfind("BEFORE", 0) != 0 || tipo.find("INSERT") == std::string::npos) continue;
        const std::string tabela = at(a, "tabela"), codigo = formaLida(at(a, "código"));
        for (std::sregex_iterator m(codigo.begin(), codigo.end(), preenche), fim; m != fim; ++m) {
            GeradorDeChave g;
            g.tabela = tabela;
            g.gatilho = obj.substr(std::string("gatilho ").size());
            g.coluna = semAspas((*m)[1]);
            g.gerador = semAspas((*m)[2].matched ? (*m)[2].str() : (*m)[4].str());
            // Only GEN_ID gives a step. With NEXT VALUE FOR, passo keeps GeradorDeChave's own
            // value.
            if ((*m)[3].matched) g.passo = std::stol((*m)[3]);
            // Skips non-positive steps, columns in no key of the table, and columns the version's
            // code writes itself.
            if (g.passo <= 0 || !emChave[tabela].count(g.coluna) || escritas.count(tabela + "." + g.coluna)) continue;
            if (!vistos.insert(g.gerador + " " + tabela + "." + g.coluna).second) continue;
            const auto so = chaveSo.find(tabela + "." + g.coluna);
            if (so != chaveSo.end()) g.chave = so->second;
            out.push_back(g);
        }
    }
    return out;
}

std::string primeiroDesde(const GeradorDeChave& g, long long valor) {
    // Gives the smallest key at or above valor. For T.ID and 5: SELECT FIRST 1 "ID" FROM "T" WHERE
    // "ID" >= 5 ORDER BY "ID".
    return "SELECT FIRST 1 " + citado(g.coluna) + " FROM " + citado(g.tabela) + " WHERE " + citado(g.coluna) +
           " >= " + std::to_string(valor) + " ORDER BY " + citado(g.coluna);
}

namespace {

// Starting with kSoDaVersao keeps this attribute out of schema comparisons.
const std::string kAtraso = std::string(kSoDaVersao) + "abaixo de ";

// The generator's value and, when some key lies above it, the highest key:
// index reads only.
std::optional<Atraso> atraso(fb::Transaction& t, const GeradorDeChave& g) {
    // GEN_ID with step 0 reads the value without advancing it.
    const auto valor = umValor(t, "SELECT GEN_ID(" + citado(g.gerador) + ", 0) FROM RDB$DATABASE");
    // At the maximum, valor + 1 would overflow.
    if (!valor || *valor == std::numeric_limits<long long>::max()) return std::nullopt;
    const auto acima = umValor(t, primeiroDesde(g, *valor + 1));  // one index read
    if (!acima) return std::nullopt;
    // The highest, by halving the range with the same read (no index runs
    // backwards): a holds a value, nothing lies above b.
    constexpr long long kMax = std::numeric_limits<long long>::max();
    // Starting b at 1 or more lets b*2+1 grow even from zero or negative keys. Example: valor 5,
    // keys up to 40, acima 7. Doubling gives b = 15, 31, 63. The search moves a to 40 (meio 36),
    // then b to 51, 45, 42, 41 and 40.
    long long a = *acima, b = a < 1 ? 1 : a;
    while (b < kMax / 2 && umValor(t, primeiroDesde(g, b + 1))) b = b * 2 + 1;
    // The kMax/2 bound keeps b*2+1 from overflowing; a key still above that limit sets b to the
    // maximum.
    if (b >= kMax / 2 && umValor(t, primeiroDesde(g, b + 1))) b = kMax;
    while (a < b) {
        const long long meio = a + (b - a) / 2 + 1;
        if (const auto r = umValor(t, primeiroDesde(g, meio))) a = *r;
        else b = meio - 1;
    }
    return Atraso{*valor, a};
}

bool aplicavel(const GeradorDeChave& g, const Esquema& banco) {
    // Applies only when the schema has the generator and the column is of an integer type.
    return banco.objetos.count("gerador " + g.gerador) && inteira(banco, g.tabela, g.coluna);
}

}  // namespace

// Stores each generator's value and highest key as "valor maior" on the generator object.
// aplicavel checked this same schema, so the object already exists.
void marcaAtrasosDaVersao(fb::Attachment& db, Esquema& versao) {
    const auto pares = geradoresDeChave(versao);
    fb::Transaction t = db.beginReadOnly();
    for (const auto& g : pares) {
        if (!aplicavel(g, versao)) continue;
        if (const auto a = atraso(t, g))
            versao.objetos["gerador " + g.gerador][kAtraso + g.tabela + "." + g.coluna] =
                std::to_string(a->valor) + " " + std::to_string(a->maior);
    }
    t.commit();
}

std::vector<std::string> confereGeradores(fb::Attachment& db, const Esquema& versao, const Esquema& banco) {
    std::vector<std::string> out;
    const auto pares = geradoresDeChave(versao);
    if (pares.empty()) return out;
    fb::Transaction t = db.beginReadOnly();
    for (const auto& g : pares) {
        if (!aplicavel(g, banco)) continue;
        const auto atras = atraso(t, g);
        if (!atras) continue;
        // As far behind as the version itself leaves it, or less: not drift.
        const auto ger = versao.objetos.find("gerador " + g.gerador);
        if (ger != versao.objetos.end()) {
            const auto m = ger->second.find(kAtraso + g.tabela + "." + g.coluna);
            if (m != ger->second.end()) {
                std::istringstream in(m->second);
                long long valor = 0, maior = 0;
                // A recorded "10 50" tolerates 12 and 48 but reports 9 or 60. A record that does
                // not parse is reported.
                if (in >> valor >> maior && atras->valor >= valor && atras->maior <= maior) continue;
            }
        }
        // With value 10 and step 1, the next insert gets 11.
        const long long proximo = atras->valor + g.passo;
        const auto repetido = umValor(t, primeiroDesde(g, proximo));
        // The smallest key from proximo up equals it only when that exact value is taken.
        const bool existe = repetido && *repetido == proximo;
        std::string d = "gerador " + g.gerador + ": vale " + std::to_string(atras->valor) + ", abaixo do maior " +
                        g.tabela + "." + g.coluna + " (" + std::to_string(atras->maior) + "), que o gatilho " +
                        g.gatilho + " preenche com ele; a próxima inclusão em " + g.tabela + " sem " + g.coluna +
                        " receberá " + std::to_string(proximo);
        // The key is named only when it is a single-column key.
        if (existe) d += ", que já existe" + (g.chave.empty() ? std::string() : ", e falhará na " + g.chave) + ".";
        else
            d += ", ainda livre, mas as seguintes repetirão valores que já existem até " +
                 std::to_string(atras->maior) + ".";
        out.push_back(d);
    }
    t.commit();
    return out;
}

}  // namespace engine::conferencia
