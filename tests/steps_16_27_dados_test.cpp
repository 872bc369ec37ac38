// Data around steps 16 to 27: the three pre-registered flow sets that step 18
// inserts, and the rows that the column changes of steps 16, 19 and 25 must
// keep (on a server whose system tables are read-only these changes are made
// by DDL).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "db/firebird.h"
#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::apara;
using passos_check::contem;
using passos_check::valorAparado;

std::vector<std::string> coluna(fb::Attachment& db, const std::string& sql) {
    std::vector<std::string> v;
    for (const auto& row : db.query(sql).rows) v.push_back(row[0] ? apara(*row[0]) : "<null>");
    return v;
}

using Linha = std::tuple<int, int, int>;  // CODFLUXO, CODOPERR, CODOPERVERIF

// The three numbers of an insert text; fails the test on any other layout.
Linha linhaDe(const std::string& sql) {
    static const std::regex forma(
        R"(^ INSERT INTO OP_OPERVEROPER \(CODFLUXO, CODOPERR, CODOPERVERIF\) \r {20}VALUES \((\d+), (\d+), (\d+)\); ?$)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(sql, m, forma)) << sql;
    if (m.size() != 4) return {0, 0, 0};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

const std::vector<std::string>& conjunto(int fluxo) {
    static const std::vector<std::string> s1 = steps::InsertFluxo1(), s2 = steps::InsereFluxo2(),
                                          s3 = steps::InsereFluxo3();
    return fluxo == 1 ? s1 : fluxo == 2 ? s2 : s3;
}

// What each set holds, as the choice table of the flows gives it.
struct Conjunto {
    int fluxo;
    size_t linhas;
    std::map<int, int> porFluxo;                     // rows per flow
    std::vector<std::pair<size_t, Linha>> amostras;  // (order from 1, row)
    const char* fim;                                 // what follows the closing parenthesis
};

const Conjunto kConjuntos[] = {
    {1,
     35,
     {{1, 19}, {2, 16}},
     {{1, {1, 140, 100}}, {15, {1, 270, 280}}, {23, {2, 150, 130}}, {35, {2, 350, 320}}},
     ";"},
    {2,
     54,
     {{1, 19}, {2, 15}, {4, 20}},
     {{1, {1, 130, 100}}, {14, {1, 270, 260}}, {23, {2, 170, 130}}, {48, {4, 265, 260}}, {54, {4, 350, 320}}},
     "; "},
    {3,
     35,
     {{1, 13}, {2, 3}, {5, 2}, {4, 17}},
     {{1, {1, 140, 100}}, {13, {1, 360, 350}}, {16, {2, 350, 130}}, {17, {5, 140, 100}}, {33, {4, 290, 270}}},
     ";"},
};

TEST(FluxosPreCadastrados, InsertTextsRowsAndOrder) {
    for (const auto& c : kConjuntos) {
        SCOPED_TRACE("set " + std::to_string(c.fluxo));
        const auto& textos = conjunto(c.fluxo);
        ASSERT_EQ(textos.size(), c.linhas);
        std::map<int, int> porFluxo;
        std::set<Linha> distintas;
        for (const auto& t : textos) {
            const Linha l = linhaDe(t);
            ++porFluxo[std::get<0>(l)];
            distintas.insert(l);
            EXPECT_EQ(t.substr(t.rfind(')') + 1), c.fim) << t;
        }
        EXPECT_EQ(porFluxo, c.porFluxo);
        EXPECT_EQ(distintas.size(), c.linhas) << "a row repeated within the set";
        for (const auto& [ordem, linha] : c.amostras) EXPECT_EQ(linhaDe(textos[ordem - 1]), linha) << "row " << ordem;
    }
    // The exact text of one row of each form.
    EXPECT_EQ(
        steps::InsertFluxo1()[0],
        " INSERT INTO OP_OPERVEROPER (CODFLUXO, CODOPERR, CODOPERVERIF) \r                    VALUES (1, 140, 100);");
    EXPECT_EQ(
        steps::InsereFluxo2()[53],
        " INSERT INTO OP_OPERVEROPER (CODFLUXO, CODOPERR, CODOPERVERIF) \r                    VALUES (4, 350, 320); ");
}

// Choice 1, 2 or 3 on a database created by the program, then the same
// choice when step 18 runs again.
struct CasoFluxo {
    int fluxo;
    int guardadas;                // rows stored
    std::map<int, int> porFluxo;  // stored rows per flow
    int recusadas;                // alerts of the first application
    std::vector<Linha> presentes, ausentes;
};

class FluxoEscolhido : public ::testing::TestWithParam<CasoFluxo> {};

TEST_P(FluxoEscolhido, StoredRowsAlertsAndRepeat) {
    const CasoFluxo& c = GetParam();
    testdb::Harness h("passo18_fluxo" + std::to_string(c.fluxo));
    h.applyThrough(17);
    h.ui.fluxo = c.fluxo;

    const size_t ecosAntes = h.ui.echoes.size();
    h.conv.aplicaPassos(18, 18);
    EXPECT_EQ(h.ui.fluxoPerguntas, 1);
    EXPECT_EQ(valorAparado(h.db(), "select count(*) from op_operveroper"), std::to_string(c.guardadas));
    std::map<int, int> porFluxo;
    for (const auto& f : coluna(h.db(), "select codfluxo from op_operveroper")) ++porFluxo[std::stoi(f)];
    EXPECT_EQ(porFluxo, c.porFluxo);
    auto existe = [&](const Linha& l) {
        return valorAparado(h.db(),
                            "select count(*) from op_operveroper where codfluxo = " + std::to_string(std::get<0>(l)) +
                                " and codoperr = " + std::to_string(std::get<1>(l)) +
                                " and codoperverif = " + std::to_string(std::get<2>(l))) == "1";
    };
    for (const auto& l : c.presentes) EXPECT_TRUE(existe(l)) << std::get<0>(l) << "," << std::get<1>(l);
    for (const auto& l : c.ausentes) EXPECT_FALSE(existe(l)) << std::get<0>(l) << "," << std::get<1>(l);

    // Refused rows: one alert each, under step 18, naming a foreign key of the table.
    const std::vector<std::string> alertas = h.conv.excecoes.value_or(std::vector<std::string>{});
    ASSERT_EQ(alertas.size(), 3u * c.recusadas);
    for (size_t k = 0; k < alertas.size(); k += 3) {
        EXPECT_EQ(alertas[k], "Ver. Atualizada: 18");
        EXPECT_TRUE(contem(alertas[k + 1], "FK_OP_OPERVEROPER_")) << alertas[k + 1];
        EXPECT_EQ(alertas[k + 2], std::string(129, '-'));
    }
    // The six statements of the step, then each stored row, were echoed.
    ASSERT_EQ(h.ui.echoes.size(), ecosAntes + 6 + c.guardadas);
    for (size_t i = ecosAntes + 6; i < h.ui.echoes.size(); ++i)
        EXPECT_TRUE(contem(h.ui.echoes[i], "INSERT INTO OP_OPERVEROPER")) << h.ui.echoes[i];

    // The same choice again (a step repeated after a cut): the rows already
    // there are not inserted twice and say nothing; the refused ones are refused again.
    const size_t antes = alertas.size();
    const size_t ecosDepois = h.ui.echoes.size();
    h.conv.aplicaPassos(18, 18);
    EXPECT_EQ(h.ui.fluxoPerguntas, 2);
    EXPECT_EQ(h.ui.echoes.size(), ecosDepois);
    const std::vector<std::string> todas = h.conv.excecoes.value_or(std::vector<std::string>{});
    const std::vector<std::string> novas(todas.begin() + antes, todas.end());
    ASSERT_EQ(novas.size(), 3u * c.recusadas);
    for (size_t k = 0; k < novas.size(); k += 3) {
        EXPECT_EQ(novas[k], "Ver. Atualizada: 18");
        EXPECT_TRUE(contem(novas[k + 1], "FK_OP_OPERVEROPER_")) << novas[k + 1];
    }
    EXPECT_EQ(valorAparado(h.db(), "select count(*) from op_operveroper"), std::to_string(c.guardadas));
}

INSTANTIATE_TEST_SUITE_P(
    Passo18, FluxoEscolhido,
    ::testing::Values(
        // every row stored
        CasoFluxo{1, 35, {{1, 19}, {2, 16}}, 0, {{1, 270, 280}, {2, 285, 280}, {2, 150, 130}}, {{1, 270, 260}}},
        // flow 4 is not registered: its 20 rows are refused
        CasoFluxo{2,
                  34,
                  {{1, 19}, {2, 15}},
                  20,
                  {{1, 270, 260}, {1, 280, 270}, {2, 170, 130}},
                  {{2, 150, 130}, {4, 130, 100}, {4, 265, 260}}},
        // flows 4 and 5 are not registered: 17 + 2 rows refused
        CasoFluxo{3,
                  16,
                  {{1, 13}, {2, 3}},
                  19,
                  {{1, 360, 350}, {1, 180, 130}, {2, 350, 130}},
                  {{1, 150, 130}, {5, 140, 100}, {4, 290, 270}}}),
    [](const auto& info) { return "Fluxo" + std::to_string(info.param.fluxo); });

// Rows that the column changes of steps 16, 19 and 25 meet: they keep their
// values, and the columns take what the new definitions allow.
TEST(Passos16a27, ColumnChangesKeepTheirRows) {
    testdb::Harness h("passos16a27_dados");
    h.applyThrough(15);
    auto& db = h.db();

    // An accessory with a weight per metre of 1.234, one without, and two
    // tyres with their flow-release flag 'S' and (by default) 'N'.
    const char* fixture[] = {
        "INSERT INTO ITEM (CODITEM, DESCRICAO, USUARIO, TAB_CUST) VALUES ('LIG-1', 'LIGACAO', 'TESTE', NULL)",
        "INSERT INTO OP_ACESSORIOS (COD_ACES, DESC_ACES, COD_ITEM, TIPO_ACES, PESOMETRO) "
        "VALUES (1, 'LIGACAO 1', 'LIG-1', 5, 1.234)",
        "INSERT INTO OP_ACESSORIOS (COD_ACES, DESC_ACES, COD_ITEM, TIPO_ACES) VALUES (2, 'LIGACAO 2', 'LIG-1', 5)",
        "INSERT INTO OP_FABRICANTE (COD_FABRIC, NOME_FABRIC) VALUES (1, 'FABRICANTE')",
        "INSERT INTO OP_TPPNEU (COD_TP, DESC_TP) VALUES (1, 'TIPO')",
        "INSERT INTO OP_MEDIDA (COD_MEDIDA, DESC_MEDIDA, PESOSAIDA, COD_TPPNEU) VALUES (1, 'MEDIDA', 1, 1)",
        "INSERT INTO OP_MODELO (COD_MODELO, COD_FABRICANTE, DESC_MODELO) VALUES (1, 1, 'MODELO')",
        "INSERT INTO OP_TPBORRA (COD_BORRA, DESC_BORRA) VALUES (1, 'BORRACHA')",
        "INSERT INTO OP_DESENHO (COD_DESENHO, COD_TPBORRA, DESC_DESENHO) VALUES (1, 1, 'DESENHO')",
        "INSERT INTO OP_FORNECEDMP (COD_FORNECEDMP, DESCRICAO) VALUES (1, 'FORNECEDOR')",
        "INSERT INTO OP_MAQRASPA (COD_MAQ, DESC_MAQ) VALUES (1, 'RASPADEIRA')",
        "INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO, COD_FABRICANTE, "
        "COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, REPROCESSO, FLUXO_LIBERADO) "
        "VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 'S')",
        "INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO, COD_FABRICANTE, "
        "COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, REPROCESSO) "
        "VALUES (2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 0)",
    };
    for (const char* s : fixture) ASSERT_NO_THROW(db.execute(s)) << s;

    const std::string raspaSemPremolde =
        "INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, "
        "COD_USUARIO, DATA, HORA, NOME_USUARIO) VALUES (1, 1, 0, 1, 2500, 1, NULL, 1, CURRENT_DATE, "
        "CURRENT_TIME, 'USUARIO')";
    const std::string flags = "select fluxo_liberado from op_cadpneu order by cod_pneu";
    const std::string pesos = "select pesometro from op_acessorios order by cod_aces";

    // Before: 'T' is refused, and so is a scraping record without its premold.
    EXPECT_THROW(db.execute("UPDATE OP_CADPNEU SET FLUXO_LIBERADO = 'T' WHERE COD_PNEU = 1"), fb::Error);
    try {
        db.execute(raspaSemPremolde);
        ADD_FAILURE() << "COD_PREMOLD took a null before step 19";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(contem(e.what(), "COD_PREMOLD")) << e.what();
    }

    h.conv.aplicaPassos(16, 16);
    EXPECT_EQ(coluna(db, flags), (std::vector<std::string>{"S", "N"}));
    EXPECT_NO_THROW(db.execute("UPDATE OP_CADPNEU SET FLUXO_LIBERADO = 'T' WHERE COD_PNEU = 1"));
    EXPECT_EQ(coluna(db, flags), (std::vector<std::string>{"T", "N"}));
    EXPECT_THROW(db.execute("UPDATE OP_CADPNEU SET FLUXO_LIBERADO = 'X' WHERE COD_PNEU = 2"), fb::Error);
    // The new domain has no default: a tyre inserted without the flag gets null.
    ASSERT_NO_THROW(
        db.execute("INSERT INTO OP_CADPNEU (COD_PNEU, COD_ENTRADA, NUMCOLETA, NUMPNEU, COD_PROCESSO, COD_FABRICANTE, "
                   "COD_MEDIDA, COD_MODELO, COD_DESENHO, COD_FORBORRA, COD_TPBORRA, REPROCESSO) "
                   "VALUES (3, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 0)"));
    EXPECT_EQ(coluna(db, flags), (std::vector<std::string>{"T", "N", "<null>"}));
    h.conv.aplicaPassos(16, 16);  // again: nothing changes
    EXPECT_EQ(coluna(db, flags), (std::vector<std::string>{"T", "N", "<null>"}));

    h.conv.aplicaPassos(17, 19);
    EXPECT_NO_THROW(db.execute(raspaSemPremolde));
    EXPECT_EQ(valorAparado(db, "select cod_premold from op_raspa where cod_raspa = 1"), "<null>");
    h.conv.aplicaPassos(19, 19);  // again: the column stays nullable
    EXPECT_NO_THROW(db.execute(
        "INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_USUARIO, DATA, "
        "HORA, NOME_USUARIO) VALUES (2, 2, 0, 1, 2400, 1, 1, CURRENT_DATE, CURRENT_TIME, 'USUARIO')"));

    h.conv.aplicaPassos(20, 24);
    EXPECT_EQ(coluna(db, pesos), (std::vector<std::string>{"1.234", "<null>"}));
    h.conv.aplicaPassos(25, 25);
    EXPECT_EQ(coluna(db, pesos), (std::vector<std::string>{"1.23400", "<null>"}));
    // Five decimals are kept now.
    ASSERT_NO_THROW(db.execute("UPDATE OP_ACESSORIOS SET PESOMETRO = 1.23456 WHERE COD_ACES = 2"));
    h.conv.aplicaPassos(25, 25);  // again: the values go through the copy and back
    EXPECT_EQ(coluna(db, pesos), (std::vector<std::string>{"1.23400", "1.23456"}));

    // Step 19 applied again finds its key and its column in place, and the
    // column changes themselves gave no alert: nothing to report.
    EXPECT_FALSE(h.conv.excecoes.has_value()) << passos_check::alertas(h);
}

}  // namespace

// Step 19 on a plant that already records coverages: the scraping code is
// added, filled from each coverage's own scraping record and then required.
struct CasoCobertura {
    const char* nome;
    bool todasComRaspa;  // every coverage has exactly one scraping record
};

class Passo19ComCoberturas : public ::testing::TestWithParam<CasoCobertura> {};

TEST_P(Passo19ComCoberturas, CodRaspaFilledFromTheScrapingRecord) {
    const auto c = GetParam();
    testdb::Harness h(std::string("passo19_") + c.nome);
    h.applyThrough(18);
    auto& db = h.db();
    // Only the scraping link matters here: no parent rows for anything else.
    for (const char* t : {"OP_COBERTURA", "OP_RASPA"}) {
        const auto fks = db.query(
            "select trim(rdb$constraint_name) from rdb$relation_constraints "
            "where rdb$constraint_type = 'FOREIGN KEY' and rdb$relation_name = '" +
            std::string(t) + "'");
        for (const auto& r : fks.rows) db.execute("alter table " + std::string(t) + " drop constraint " + *r[0]);
    }
    auto raspa = [&](int cod, int pneu) {
        db.execute(
            "INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, "
            "COD_USUARIO, DATA, HORA, NOME_USUARIO) VALUES (" +
            std::to_string(cod) + ", " + std::to_string(pneu) +
            ", 1, 1, 2500, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 'USUARIO')");
    };
    auto cobertura = [&](int cod, int pneu) {
        db.execute(
            "INSERT INTO OP_COBERTURA (COD_COB, COD_PNEU, REPROCESSO, NUMROLETA, COD_USUARIO, DATA, HORA, "
            "NOME_USUARIO) VALUES (" +
            std::to_string(cod) + ", " + std::to_string(pneu) + ", 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 'COBRIDOR')");
    };
    raspa(71, 1);
    cobertura(1, 1);
    if (!c.todasComRaspa) {
        raspa(72, 2);
        raspa(73, 2);  // two scraping records: ambiguous
        cobertura(2, 2);
        cobertura(3, 3);  // none at all
    }

    h.conv.aplicaPassos(19, 19);

    EXPECT_EQ(valorAparado(db, "select cod_raspa from op_cobertura where cod_cob = 1"), "71");
    const std::string todas = passos_check::alertas(h);
    const std::string notNull =
        "select coalesce(rdb$null_flag, 0) from rdb$relation_fields "
        "where rdb$relation_name = 'OP_COBERTURA' and rdb$field_name = 'COD_RASPA'";
    if (c.todasComRaspa) {
        EXPECT_FALSE(h.conv.excecoes.has_value()) << todas;
        EXPECT_EQ(valorAparado(db, notNull), "1");
    } else {
        EXPECT_EQ(valorAparado(db, "select count(*) from op_cobertura where cod_raspa is null"), "2");
        ASSERT_TRUE(h.conv.excecoes.has_value());
        ASSERT_EQ(h.conv.excecoes->size(), 3u) << todas;  // only the last part, which requires the column
        EXPECT_EQ((*h.conv.excecoes)[0], "Ver. Atualizada: 19");
        // named by the rows that keep it nullable: coverage/tyre/pass
        for (const char* parte : {"Passo 19, tabela OP_COBERTURA", "COD_RASPA", "2 valores", "2/2/1", "3/3/1"})
            EXPECT_TRUE(contem((*h.conv.excecoes)[1], parte)) << parte << "\n" << todas;
        EXPECT_EQ(valorAparado(db, notNull), "0");
    }
    // the coverages keep their link to the scraping records either way
    EXPECT_EQ(valorAparado(db,
                           "select count(*) from rdb$relation_constraints "
                           "where rdb$constraint_name = 'FK_OP_COBERTURA_OP_RASPA'"),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Coberturas, Passo19ComCoberturas,
                         ::testing::Values(CasoCobertura{"todas", true}, CasoCobertura{"algumas", false}),
                         [](const auto& info) { return std::string(info.param.nome); });
