// A step cut off after any of its statements and then applied again ends
// where one undisturbed application ends: same catalogue, same rows, no more
// alerts. Two databases with the same live rows go through the steps side by
// side; one has each listed step cut after statement k first.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "steps/catalogue.h"
#include "tests/support/esquema.h"
#include "tests/support/harness.h"
#include "tests/support/rows.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::alertLines;
using passos_check::linhasDe;

// The steps that drop and make keys or tables, rename columns or move data,
// or whose statements could not simply run twice.
const int kPassosCortados[] = {4, 6, 10, 13, 17, 19, 21, 24, 25, 27, 29, 31, 32, 43};

// Rows that live through the steps: a scraping record with its coverage
// (step 19 fills and requires the coverage's link), a roller, a weighed
// accessory, a price table with a client and a situation pointing at it.
void linhasVivas(fb::Attachment& db) {
    passos_check::semChavesEstrangeiras(db, {"OP_COBERTURA", "OP_RASPA", "OP_ACESSORIOS", "CLIENTES", "SITPGER"});
    rows::insertRow(db, "OP_ROLETADEIRA", {{"COD_ROLET", "1"}, {"DESC_ROLET", "'ROLO'"}});
    db.execute(
        "INSERT INTO OP_RASPA (COD_RASPA, COD_PNEU, REPROCESSO, MAQRASPA, PERIMETRO, RAIO, COD_PREMOLD, "
        "COD_USUARIO, DATA, HORA, NOME_USUARIO) VALUES (71, 1, 1, 1, 2500, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, "
        "'USUARIO')");
    db.execute(
        "INSERT INTO OP_COBERTURA (COD_COB, COD_PNEU, REPROCESSO, NUMROLETA, COD_USUARIO, DATA, HORA, "
        "NOME_USUARIO) VALUES (1, 1, 1, 1, 1, CURRENT_DATE, CURRENT_TIME, 'COBRIDOR')");
    rows::insertRow(db, "OP_ACESSORIOS", {{"COD_ACES", "5"}, {"PESOMETRO", "1.234"}});
    rows::insertRow(db, "SICADTP", {{"CODIGO_TP", "3"}});
    rows::insertRow(db, "CLIENTES", {{"CODIGO_CLI", "8"}, {"CODTAB_CLI", "3"}});
    rows::insertRow(db, "SITPGER", {{"CODCAD_TP", "3"}});
}

std::vector<std::string> linhasComparadas(fb::Attachment& db) {
    std::vector<std::string> v;
    for (const char* q : {
             "SELECT COD_COB, COD_PNEU, REPROCESSO FROM OP_COBERTURA ORDER BY 1",
             "SELECT COD_RASPA, COD_PNEU, REPROCESSO, COD_PREMOLD FROM OP_RASPA ORDER BY 1",
             "SELECT COD_ACES, PESOMETRO FROM OP_ACESSORIOS ORDER BY 1",
             "SELECT CODIGO_CLI, CODTAB_CLI FROM CLIENTES ORDER BY 1",
             "SELECT COD_NUCLEO, STATUS FROM NUCLEOS ORDER BY 1",
             "SELECT * FROM OP_PARAM",
         })
        for (const auto& l : linhasDe(db, q)) v.push_back(l);
    // a column only some steps have
    if (!db.query("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'OP_COBERTURA' AND "
                  "RDB$FIELD_NAME = 'COD_RASPA'")
             .rows.empty())
        for (const auto& l : linhasDe(db, "SELECT COD_COB, COD_RASPA FROM OP_COBERTURA ORDER BY 1")) v.push_back(l);
    return v;
}

// Where in a step of n statements the cut falls.
enum class Corte { AposPrimeiro, NoMeio, AntesDoUltimo };

int posicao(Corte c, int n) {
    switch (c) {
        case Corte::AposPrimeiro: return 1;
        case Corte::NoMeio: return n / 2;
        default: return n - 1;
    }
}

class Retomada : public ::testing::TestWithParam<Corte> {};

TEST_P(Retomada, StepCutOffThenAppliedAgainEndsAsOneApplication) {
    const Corte corte = GetParam();
    const std::string sufixo = std::to_string(static_cast<int>(corte));
    testdb::Harness inteiro("retomada_inteiro_" + sufixo), cortado("retomada_cortado_" + sufixo);
    for (auto* h : {&inteiro, &cortado}) {
        h->conv.leINI();
        h->conv.abreConexoes();
        linhasVivas(h->db());
    }

    for (int n = 1; n <= 43; ++n) {
        if (n == 15) {  // its own gate and tests; the same on both
            inteiro.conv.aplicaPassos(15, 15);
            cortado.conv.aplicaPassos(15, 15);
            continue;
        }
        const bool cortar =
            std::find(std::begin(kPassosCortados), std::end(kPassosCortados), n) != std::end(kPassosCortados);
        SCOPED_TRACE("step " + std::to_string(n));
        const size_t a0 = alertLines(inteiro);
        inteiro.conv.aplicaPassos(n, n);
        const size_t alertasInteiro = alertLines(inteiro) - a0;

        const size_t c0 = alertLines(cortado);
        if (cortar) {
            const auto& itens = steps::catalogo().at(n - 1).items;
            int total = 0;
            for (const auto& it : itens) total += std::holds_alternative<steps::Statement>(it) ? 1 : 0;
            const int k = posicao(corte, total);
            ASSERT_GE(k, 1);
            int feitos = 0;
            cortado.conv.vgb_Cur_Atu = n;
            for (const auto& it : itens) {
                if (feitos == k) break;
                if (const auto* s = std::get_if<steps::Statement>(&it)) {
                    cortado.conv.executaItem(*s);
                    ++feitos;
                }
            }
        }
        cortado.conv.aplicaPassos(n, n);
        if (!cortar) continue;

        SCOPED_TRACE(passos_check::alertas(cortado));
        EXPECT_LE(alertLines(cortado) - c0, alertasInteiro) << "more alerts than one application";
        const auto a = esquema::linhas(inteiro.db()), b = esquema::linhas(cortado.db());
        EXPECT_EQ(a, b) << esquema::diferenca(a, b);
        EXPECT_EQ(linhasComparadas(inteiro.db()), linhasComparadas(cortado.db()));
    }
    // the live coverage is linked and its link required, on both
    EXPECT_EQ(passos_check::coluna(cortado.db(), "OP_COBERTURA", "COD_RASPA"), "COD_RASPA,NOT NULL");
    EXPECT_EQ(linhasDe(cortado.db(), "SELECT COD_RASPA FROM OP_COBERTURA"), std::vector<std::string>{"71"});
}

INSTANTIATE_TEST_SUITE_P(Cortes, Retomada, ::testing::Values(Corte::AposPrimeiro, Corte::NoMeio, Corte::AntesDoUltimo),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Corte::AposPrimeiro: return std::string("AfterFirst");
                                 case Corte::NoMeio: return std::string("Middle");
                                 default: return std::string("BeforeLast");
                             }
                         });

}  // namespace
