// The plans of the queries a run makes on a plant's rows outside the steps'
// own statements: the lists before the first step, the rows a fill or a key
// needs, the fills and their repairs, the checks after the last step. On a
// plant's database a table read in full for every row of another runs for
// days; the server's plan says so without timing anything. A small database
// with the rows of a plant in their proportions (five tyres per intake, a
// scraping, coverage and curing record per tyre, a few machines) stands in
// for one, its index statistics both as loaded (never computed) and computed.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/execucao/leituras.h"
#include "engine/verificacoes/chaves.h"
#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/quiet_ui.h"
#include "tests/support/testdb.h"

namespace {

constexpr int kPneus = 400;
// A table holding at least this many rows here grows with the tyres in a plant.
constexpr long long kLinhasDePlanta = 50;

// The rows of a plant in small: the shape of bench/gera-banco.sh, plus the
// autoclave closings and a few machines of each kind.
const char* const kLinhas = R"(execute block as
declare i integer = 1;
begin
  insert into clientes (codigo_cli, nome_cli, usuario) values (1, 'CLIENTE', 'TESTE');
  insert into vendedor (codigo_ven, sr_recno) values (1, 1);
  insert into siestpro (codigo_pro, sr_recno) values (1, 1);
  insert into siestuni (codigo_uni, sr_recno, usuario) values ('UN', 1, 'TESTE');
  insert into item (coditem, sr_recno, descricao, usuario, codtribut, tp_produto, vendanorm, vendax, preco_ent,
    preco_min, preco_max) values ('PM-1', 1, 'PREMOLDADO', 'TESTE', 0, '1', 0, 0, 0, 0, 0);
  insert into item (coditem, sr_recno, descricao, usuario, codtribut, tp_produto, vendanorm, vendax, preco_ent,
    preco_min, preco_max) values ('LIG-1', 2, 'LIGACAO', 'TESTE', 0, '1', 0, 0, 0, 0, 0);
  insert into op_tpborra (cod_borra, desc_borra) values (1, 'BORRACHA');
  insert into op_desenho (cod_desenho, cod_tpborra, desc_desenho) values (1, 1, 'DESENHO');
  insert into op_fornecedmp (cod_fornecedmp, descricao) values (1, 'FORNECEDOR');
  insert into op_fabricante (cod_fabric, nome_fabric) values (1, 'FABRICANTE');
  insert into op_tppneu (cod_tp, desc_tp) values (1, 'TIPO');
  insert into op_medida (cod_medida, desc_medida, pesosaida, cod_tppneu) values (1, 'MEDIDA', 1, 1);
  insert into op_modelo (cod_modelo, cod_fabricante, desc_modelo) values (1, 1, 'MODELO');
  insert into op_premold (cod_premold, cod_prod, cod_des, cod_for, cod_medida, desc_premold, largbanda, complem,
    compbanda, numbanrolo, pesobanda, pesorolo) values (1, 'PM-1', 1, 1, 'UN', 'PREMOLDADO', 220, 1, 2.6, 10, 1.2, 12);
  insert into op_maqraspa (cod_maq, desc_maq) values (1, 'RASPADEIRA');
  insert into op_roletadeira (cod_rolet, desc_rolet) values (1, 'ROLETADEIRA 1');
  insert into op_roletadeira (cod_rolet, desc_rolet) values (2, 'ROLETADEIRA 2');
  insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (1, 'AUTOCLAVE 1', 0, 0);
  insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (2, 'AUTOCLAVE 2', 0, 0);
  insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (3, 'AUTOCLAVE 3', 0, 0);
  while (i <= KPNEUS / 5) do begin
    insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu,
      dtemissao, dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
    values (:i, :i, 1, 1, 1, 10, 5, date '2026-01-01', date '2026-01-01', 'N', 1, date '2026-01-01', time '08:00',
      'TESTE', 0);
    i = i + 1;
  end
  i = 1;
  while (i <= KPNEUS) do begin
    insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro, dt_entra, cod_formp)
    values (:i, 'LIGACAO ' || :i, 'LIG-1', 5, 0.125, date '2025-01-01', 1);
    insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, cod_medida,
      cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, cod_premold, operacao)
    values (:i, (:i + 4) / 5, (:i + 4) / 5, 'P' || :i, 1, 1, 1, 1, 1, 1, 1, 1, 1, 290);
    insert into op_raspa (cod_raspa, cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario,
      data, hora, nome_usuario)
    values (:i, :i, 1, 1, 2500, 20, 1, 1, date '2026-01-02', time '09:00', 'TESTE');
    insert into op_prepbanda (cod_prepbanda, cod_pneu, reprocesso, cod_for, cod_premold, cod_lote1, cod_usuario,
      data, hora, nome_usuario)
    values (:i, :i, 1, 1, 1, 1, 1, date '2026-01-02', time '10:00', 'TESTE');
    insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, lote1, cod_usuario, data, hora,
      cod_ligacao, nome_usuario)
    values (:i, :i, 1, mod(:i, 2) + 1, 1, 1, date '2026-01-02', time '11:00', :i, 'TESTE');
    insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora,
      nome_usuario, encerrado)
    values (:i, :i, 1, mod(:i, 3) + 1, :i, 1, date '2026-01-03', time '12:00', 'TESTE', 'S');
    insert into op_encautcla (cod_enc, cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora, nome_usuario)
    values (:i, :i, 1, mod(:i, 3) + 1, 1, date '2026-01-03', time '13:00', 'TESTE');
    insert into op_movimcf (cod_mov, coditem_mov, qtd, custmedio, cod_pneu, cod_operacao, reg_operacao, efetuado,
      data, hora)
    values (:i, 'PM-1', 6.24, 3.5, :i, 270, :i, 'S', date '2026-01-02', time '11:00');
    i = i + 1;
  end
end)";

std::string linhasDaPlanta() {
    return std::regex_replace(std::string(kLinhas), std::regex("KPNEUS"), std::to_string(kPneus));
}

// Every index's selectivity computed from the rows, as a restore or a
// database whose indices were made over its rows has it.
void calculaEstatisticas(fb::Attachment& db) {
    for (const auto& r :
         db.query("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0").rows)
        db.execute("SET STATISTICS INDEX \"" + *r.at(0) + "\"");
}

// The user tables holding a plant's share of rows.
std::set<std::string> tabelasDePlanta(fb::Attachment& db) {
    std::set<std::string> t;
    for (const auto& r :
         db.query("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                  " AND RDB$VIEW_BLR IS NULL")
             .rows) {
        const std::string nome = *r.at(0);
        const auto n = db.query("SELECT COUNT(*) FROM \"" + nome + "\"").rows.at(0).at(0).value_or("0");
        if (std::stoll(n) >= kLinhasDePlanta) t.insert(nome);
    }
    return t;
}

// --- The plan as the server writes it, read into a tree ----------------------
//   PLAN SORT (JOIN (SORT (P OP_CADPNEU NATURAL), E INDEX (PK_OP_ENTPNEU)))
// One "PLAN" per subquery, then the query's own, last.

struct No {
    std::string tipo;                // JOIN, HASH, SORT, MERGE, "" (a list), or the access: NATURAL, INDEX, ORDER
    std::vector<std::string> fluxo;  // an access's stream: the aliases, the table last
    std::vector<No> filhos;
};

class Leitor {
public:
    explicit Leitor(const std::string& texto) {
        static const std::regex token(R"([A-Za-z0-9_$"]+|[(),])");
        for (auto it = std::sregex_iterator(texto.begin(), texto.end(), token); it != std::sregex_iterator(); ++it)
            t_.push_back(it->str());
    }
    std::vector<No> planos() {
        std::vector<No> v;
        while (i_ < t_.size()) {
            if (t_[i_++] != "PLAN") throw std::runtime_error("PLAN esperado");
            v.push_back(no());
        }
        return v;
    }

private:
    No no() {
        No n;
        const std::string& w = t_.at(i_);
        if (w == "JOIN" || w == "HASH" || w == "SORT" || w == "MERGE") {
            n.tipo = w;
            ++i_;
            if (t_.at(i_) != "(") return n;  // not reached: each takes a list
        }
        if (t_.at(i_) == "(") {
            ++i_;
            No lista;
            for (;;) {
                lista.filhos.push_back(no());
                if (t_.at(i_) == ",") {
                    ++i_;
                    continue;
                }
                ++i_;  // ")"
                break;
            }
            if (n.tipo.empty()) return lista;
            n.filhos = std::move(lista.filhos);
            return n;
        }
        // A stream: names up to its access.
        while (t_.at(i_) != "NATURAL" && t_.at(i_) != "INDEX" && t_.at(i_) != "ORDER") n.fluxo.push_back(t_.at(i_++));
        n.tipo = t_.at(i_++);
        // The indices an access names: "INDEX (A, B)", "ORDER A", "ORDER A INDEX (B)".
        for (;;) {
            if (i_ < t_.size() && t_[i_] == "(") {
                while (t_.at(i_) != ")") ++i_;
                ++i_;
            } else if (n.tipo == "ORDER" && i_ < t_.size() && t_[i_] != "," && t_[i_] != ")" && t_[i_] != "PLAN") {
                ++i_;
                if (i_ < t_.size() && t_[i_] == "INDEX") ++i_;
                else break;
            } else {
                break;
            }
        }
        return n;
    }
    std::vector<std::string> t_;
    size_t i_ = 0;
};

std::string maiusculas(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Aliases to tables, from the query's FROM and JOIN clauses.
std::map<std::string, std::string> apelidos(const std::string& sql) {
    static const std::regex de(R"(\b(?:FROM|JOIN)\s+([A-Za-z0-9_$]+)(?:\s+(?:AS\s+)?([A-Za-z0-9_$]+))?)",
                               std::regex::icase);
    static const std::set<std::string> palavras = {"WHERE", "JOIN",  "INNER",  "LEFT", "RIGHT", "ON",  "GROUP",
                                                   "ORDER", "UNION", "HAVING", "SET",  "PLAN",  "ROWS"};
    std::map<std::string, std::string> m;
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), de); it != std::sregex_iterator(); ++it) {
        const std::string tabela = maiusculas((*it)[1]);
        m[tabela] = tabela;
        if ((*it)[2].matched && !palavras.count(maiusculas((*it)[2]))) m[maiusculas((*it)[2])] = tabela;
    }
    return m;
}

struct Achado {
    std::vector<std::string> naturais;  // "OP_CADPNEU read in full inside ..."
};

// A stream read in full more than once: NATURAL inside a subquery (run for each
// row of the query around it) or as a later stream of a nested-loop join (read
// again for each row of the streams before it). A hash join and the branches of
// a union read each of theirs once.
void percorre(const No& n, bool umaVez, const std::string& onde, const std::map<std::string, std::string>& ap,
              const std::set<std::string>& planta, Achado& a) {
    if (n.tipo == "NATURAL") {
        std::string tabela = n.fluxo.empty() ? "" : maiusculas(n.fluxo.back());
        if (const auto it = ap.find(tabela); it != ap.end()) tabela = it->second;
        if (!umaVez && planta.count(tabela)) a.naturais.push_back(tabela + " NATURAL " + onde);
        return;
    }
    for (size_t k = 0; k < n.filhos.size(); ++k) {
        const bool repetido = (n.tipo == "JOIN" && k > 0);
        percorre(n.filhos[k], umaVez && !repetido, repetido ? "in a join after the first stream" : onde, ap, planta, a);
    }
}

std::vector<std::string> naturaisRepetidos(const std::string& plano, const std::string& sql,
                                           const std::set<std::string>& planta) {
    Achado a;
    const auto planos = Leitor(plano).planos();
    const auto ap = apelidos(sql);
    for (size_t k = 0; k < planos.size(); ++k) {
        const bool principal = k + 1 == planos.size();
        percorre(planos[k], principal, principal ? "in the query" : "in a subquery", ap, planta, a);
    }
    return a.naturais;
}

// --- The queries -------------------------------------------------------------

struct Consulta {
    std::string oque, sql;
};

bool haTabela(fb::Attachment& db, const std::string& t) {
    return !db.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + t + "'").rows.empty();
}

// Before the first step, on a database at version 0.
std::vector<Consulta> antesDosPassos(fb::Attachment& db) {
    std::vector<Consulta> v;
    for (const auto* s : steps::comRestricao()) {
        const auto& r = *s->restricao;
        const std::string q = engine::consultaRecusadas(r, true);
        if (!q.empty() && haTabela(db, r.tabela)) v.push_back({engine::chaveDe(r) + " (before its step)", q});
        if (!r.conjunta.passagem.empty())
            v.push_back({"shared read " + r.conjunta.passagem, steps::passagemConjunta(r.conjunta.passagem)});
    }
    for (const auto* s : steps::comPreenchimento()) {
        const auto& p = *s->preenchimento;
        for (const auto& i : p.antesDoPasso) {
            v.push_back({p.tabela + "." + p.coluna + ": " + i.motivo, i.consulta});
            if (!i.quando.empty()) v.push_back({p.tabela + "." + p.coluna + ": when", i.quando});
            if (!i.conjunta.passagem.empty())
                v.push_back({"shared read " + i.conjunta.passagem, steps::passagemConjunta(i.conjunta.passagem)});
        }
    }
    for (const auto* s : steps::comDescarte()) {
        const auto& d = *s->descarte;
        if (!haTabela(db, d.tabela)) continue;  // a table a later step makes: nothing to drop yet
        v.push_back({d.tabela + ": whether", d.existe});
        v.push_back({d.tabela + ": " + d.descricao, d.linhas});
    }
    return v;
}

// Inside the steps and after the last one, on a database at version 45.
std::vector<Consulta> depoisDosPassos() {
    std::vector<Consulta> v;
    for (const auto* s : steps::comRestricao()) {
        const auto& r = *s->restricao;
        const std::string q = engine::consultaRecusadas(r, false);
        if (!q.empty()) v.push_back({engine::chaveDe(r), q});
    }
    for (const auto* s : steps::comPreenchimento()) {
        const auto& p = *s->preenchimento;
        const std::string c = p.tabela + "." + p.coluna;
        v.push_back({c + ": the fill", s->sql});
        v.push_back({c + ": its repair", p.reparo});
        if (!p.pendente.empty()) v.push_back({c + ": unfinished", p.pendente});
        for (const auto& i : p.impedimentos) {
            v.push_back({c + ": " + i.motivo, i.consulta});
            if (!i.quando.empty()) v.push_back({c + ": when", i.quando});
            if (!i.recusadasPeloComando.empty()) v.push_back({c + ": the fill fails on them", i.recusadasPeloComando});
        }
    }
    return v;
}

void confere(fb::Attachment& db, const std::vector<Consulta>& consultas, const std::string& como) {
    const auto planta = tabelasDePlanta(db);
    ASSERT_TRUE(planta.count("OP_CADPNEU") && planta.count("OP_ENTPNEU") && planta.count("OP_COBERTURA"))
        << "the rows did not make a plant in small";
    for (const auto& c : consultas) {
        std::string plano;
        try {
            plano = db.plan(c.sql);
        } catch (const fb::Error& e) {
            ADD_FAILURE() << como << ", " << c.oque << ": not prepared: " << e.what() << "\n" << c.sql;
            continue;
        }
        SCOPED_TRACE(como + ", " + c.oque + "\n" + c.sql + "\n" + plano);
        const auto achados = naturaisRepetidos(plano, c.sql, planta);
        for (const auto& a : achados) ADD_FAILURE() << a;
    }
}

// The reading of plans itself, on plans as this server writes them.
TEST(Planos, ReadingTellsOnceFromForEachRow) {
    const std::set<std::string> planta = {"OP_CADPNEU", "OP_ENTPNEU", "OP_COBERTURA"};
    struct Caso {
        std::string plano, sql;
        size_t achados;
    } casos[] = {
        {"PLAN (P NATURAL)\nPLAN (E ORDER PK_OP_ENTPNEU)",
         "SELECT 1 FROM OP_ENTPNEU E WHERE EXISTS (SELECT 1 FROM OP_CADPNEU P WHERE P.COD_ENTRADA = E.COD_ENTRADA)", 1},
        {"PLAN SORT (JOIN (SORT (P OP_CADPNEU NATURAL), E INDEX (PK_OP_ENTPNEU)))",
         "SELECT 1 FROM OP_ENTPNEU E JOIN (SELECT DISTINCT COD_ENTRADA FROM OP_CADPNEU) P ON 1 = 1", 0},
        {"PLAN JOIN (E NATURAL, P NATURAL)", "SELECT 1 FROM OP_ENTPNEU E JOIN OP_CADPNEU P ON 1 = 1", 1},
        {"PLAN HASH (E NATURAL, P NATURAL)", "SELECT 1 FROM OP_ENTPNEU E JOIN OP_CADPNEU P ON 1 = 1", 0},
        {"PLAN SORT (F NATURAL, P NATURAL)",
         "SELECT 1 FROM (SELECT 1 FROM OP_COBERTURA F UNION ALL SELECT 0 FROM OP_ROLETADEIRA P)", 0},
        {"PLAN (P NATURAL)\nPLAN SORT (F NATURAL)",
         "SELECT 1 FROM OP_COBERTURA F WHERE NOT EXISTS (SELECT 1 FROM OP_ROLETADEIRA P)", 0},
        {"PLAN (OP_PARAM NATURAL)\nPLAN (OP_COBERTURA NATURAL)\nPLAN (P ORDER PK_OP_PARAM)",
         "SELECT 1 FROM OP_PARAM P WHERE (SELECT COUNT(*) FROM OP_PARAM) > 1 AND EXISTS (SELECT 1 FROM OP_COBERTURA)",
         1},
        {"PLAN JOIN (V INDEX (FK_V), JOIN (E ORDER PK_E INDEX (FK_E), P NATURAL))",
         "SELECT 1 FROM X V JOIN OP_ENTPNEU E ON 1 = 1 JOIN OP_CADPNEU P ON 1 = 1", 1},
    };
    for (const auto& c : casos) EXPECT_EQ(naturaisRepetidos(c.plano, c.sql, planta).size(), c.achados) << c.plano;
}

// Every query, on a plant in small at version 0 and, after a run, at 45; each
// with statistics as loaded and as computed.
TEST(Planos, NoQueryOfTheRunReadsAPlantTableOncePerRow) {
    testdb::Harness h("planos");
    {
        fb::Attachment db = fb::Attachment::open(testdb::serverParams(h.dbPath));
        db.execute(linhasDaPlanta());
        const auto antes = antesDosPassos(db);
        ASSERT_GT(antes.size(), 10u);
        confere(db, antes, "version 0, statistics as loaded");
        calculaEstatisticas(db);
        confere(db, antes, "version 0, statistics computed");
    }
    h.conv.btnExecClick();
    fb::Attachment db = h.attach();
    ASSERT_EQ(db.query("SELECT VER_CV FROM OP_PARAM").rows.at(0).at(0).value_or(""), "45");
    const auto depois = depoisDosPassos();
    confere(db, depois, "version 45");
    calculaEstatisticas(db);
    confere(db, depois, "version 45, statistics computed");
}

// The lists before the first step read the plant's rows once (sorted
// together, or one read shared by several lists); each must find exactly the
// rows its definition, a subquery per row, finds. On a plant in small with
// the rows each list is there for: an intake held by two rows and one by two
// rows without tyres, a tyre whose intake has no row, autoclaves whose
// counters agree, disagree, are null or have no history.
TEST(Planos, TheListsReadOnceFindWhatTheirDefinitionsFind) {
    testdb::Harness h("planos_listas");
    fb::Attachment db = fb::Attachment::open(testdb::serverParams(h.dbPath));
    db.execute(linhasDaPlanta());
    db.execute(R"(execute block as
begin
  insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu, dtemissao,
    dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
  values (1, 999, 1, 1, 1, 10, 5, date '2026-01-01', date '2026-01-01', 'N', 1, date '2026-01-01', time '08:00',
    'TESTE', 0);
  insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu, dtemissao,
    dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
  values (7000, 1, 1, 1, 1, 10, 5, date '2026-01-01', date '2026-01-01', 'N', 1, date '2026-01-01', time '08:00',
    'TESTE', 0);
  insert into op_entpneu (cod_entrada, numcoleta, cod_cli, cod_vendedor, cod_repre, vrunitcarca, qtdpneu, dtemissao,
    dtentrada, nfremessa, cod_usuario, data, hora, nome_usuario, cod_nucleo)
  values (7000, 2, 1, 1, 1, 10, 5, date '2026-01-01', date '2026-01-01', 'N', 1, date '2026-01-01', time '08:00',
    'TESTE', 0);
  insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, cod_medida,
    cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, cod_premold, operacao)
  values (9001, 5000, 5000, 'P9001', 1, 1, 1, 1, 1, 1, 1, 1, 1, 290);
  insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, cod_medida,
    cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, cod_premold, operacao)
  values (9002, 5000, 5001, 'P9002', 1, 1, 1, 1, 1, 1, 1, 1, 1, 290);
  insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (4, 'AUTOCLAVE 4', 0, 0);
  insert into op_autoclave (cod_autoclave, desc_autoclave, numpasini, numpasatual) values (5, 'AUTOCLAVE 5', 0, null);
  update op_autoclave set numpasatual = (select count(*) from op_vulca where cod_auto = 2) where cod_autoclave = 2;
end)");
    testdb::QuietUi ui;
    engine::Leituras leituras(ui);
    const auto parte = [&](const steps::Parte& p) { return leituras.parte(db, p, "teste").rows; };
    const auto linhas = [&](const std::string& sql) { return db.query(sql).rows; };

    const std::string nomeFk = "FK_OP_CADPNEU_OP_ENTPNEU";  // a named string: g++ 14 takes a temporary for dangling
    const auto& fk = steps::restricaoExigida(nomeFk);
    const auto porLinha = linhas(
        "SELECT P.COD_ENTRADA, COUNT(*) FROM OP_CADPNEU P WHERE NOT EXISTS (SELECT 1 FROM OP_ENTPNEU E"
        " WHERE E.COD_ENTRADA = P.COD_ENTRADA) GROUP BY P.COD_ENTRADA");
    ASSERT_EQ(porLinha.size(), 1u);
    EXPECT_EQ(parte(fk.conjunta), porLinha);
    EXPECT_EQ(parte(fk.conjunta), linhas(fk.recusadas));

    const steps::Impedimento* repetida = nullptr;
    for (const auto* s : steps::comPreenchimento())
        for (const auto& i : s->preenchimento->antesDoPasso)
            if (!i.conjunta.passagem.empty()) repetida = &i;
    ASSERT_NE(repetida, nullptr);
    const auto repetidas = linhas(
        "SELECT E.COD_ENTRADA, COUNT(*) FROM OP_ENTPNEU E WHERE EXISTS (SELECT 1 FROM OP_CADPNEU P"
        " WHERE P.COD_ENTRADA = E.COD_ENTRADA) GROUP BY E.COD_ENTRADA HAVING COUNT(*) > 1");
    ASSERT_EQ(repetidas.size(), 1u);
    EXPECT_EQ(parte(repetida->conjunta), repetidas);
    EXPECT_EQ(parte(repetida->conjunta), linhas(repetida->consulta));

    const auto* recontagem = steps::comDescarte().back();
    ASSERT_EQ(recontagem->descarte->tabela, "OP_AUTOCLAVE");
    ASSERT_TRUE(recontagem->descarte->soDiferentes);
    const std::string conta =
        "(SELECT COUNT(V.COD_AUTO) FROM OP_CADPNEU P INNER JOIN OP_VULCA V ON V.COD_PNEU = P.COD_PNEU"
        " INNER JOIN OP_ENCAUTCLA E ON E.COD_PNEU = P.COD_PNEU WHERE V.COD_AUTO = A.COD_AUTOCLAVE"
        " GROUP BY V.COD_AUTO)";
    const auto recontadas =
        linhas("SELECT A.COD_AUTOCLAVE, A.NUMPASATUAL, " + conta +
               " FROM OP_AUTOCLAVE A WHERE A.NUMPASATUAL IS DISTINCT FROM " + conta + " ORDER BY A.COD_AUTOCLAVE");
    ASSERT_EQ(recontadas.size(), 3u);  // autoclaves 1, 3 and 4
    auto todas = linhas(recontagem->descarte->linhas);
    EXPECT_EQ(todas.size(), 5u);
    std::erase_if(todas, [](const fb::Row& l) { return l.at(1) == l.at(2); });
    EXPECT_EQ(todas, recontadas);
}

}  // namespace
