// Steps 15, 18 and 36 cut off after any of their statements (for 18 also
// after any of the chosen flow rows) and then applied again end as one
// application: same catalogue, same rows, not one alert more.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "steps/catalogue.h"
#include "tests/support/esquema.h"
#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::alertLines;
using passos_check::linhasDe;

constexpr int kFluxo = 1;  // the flow set chosen on both databases

struct Corte {
    int passo;
    int apos;  // statements run before the cut
};

// What the step sends, in order: its statements, then (step 18) the chosen flow rows.
std::vector<steps::Statement> comandos(int passo) {
    std::vector<steps::Statement> v;
    for (const auto& it : steps::catalogo().at(passo - 1).items)
        if (const auto* s = std::get_if<steps::Statement>(&it)) v.push_back(*s);
        else if (std::get<steps::DriverAction>(it).what == steps::Action::ChooseFlow)
            for (const auto& s : steps::fluxoEscolhido(kFluxo)) v.push_back(s);
    return v;
}

std::vector<Corte> cortes() {
    std::vector<Corte> v;
    for (int passo : {15, 18, 36}) {
        const int n = static_cast<int>(comandos(passo).size());
        for (int k = 1; k <= n; ++k)
            // every statement of 15 and 36 and of the DDL of 18; of the 35 flow
            // rows the first, one in the middle and the last
            if (passo != 18 || k <= 7 || k == n / 2 + 3 || k == n) v.push_back({passo, k});
    }
    return v;
}

std::vector<std::string> estado(fb::Attachment& db) {
    std::vector<std::string> v = esquema::linhas(db);
    if (!db.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OP_OPERVEROPER'").rows.empty())
        v.push_back(live::values(db));
    else v.push_back(passos_check::valor(db, "SELECT COUNT(*) FROM OP_MOVIMCF"));
    for (const char* q : {"SELECT TRIM(RDB$TRIGGER_NAME), HASH(RDB$TRIGGER_SOURCE) FROM RDB$TRIGGERS "
                          "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1",
                          "SELECT TRIM(RDB$RELATION_NAME), HASH(RDB$VIEW_SOURCE) FROM RDB$RELATIONS "
                          "WHERE RDB$VIEW_SOURCE IS NOT NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"})
        for (const auto& l : linhasDe(db, q)) v.push_back(l);
    if (!db.query("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OP_OPERVEROPER'").rows.empty())
        for (const auto& l :
             linhasDe(db, "SELECT CODFLUXO, CODOPERR, CODOPERVERIF FROM OP_OPERVEROPER ORDER BY 1, 2, 3"))
            v.push_back(l);
    return v;
}

void PrintTo(const Corte& c, std::ostream* os) { *os << "step " << c.passo << " cut after " << c.apos; }

class RetomadaDe : public ::testing::TestWithParam<Corte> {};

TEST_P(RetomadaDe, CutAfterAStatementThenAppliedAgainEndsAsOneApplication) {
    const Corte c = GetParam();
    const std::string sufixo = std::to_string(c.passo) + "_" + std::to_string(c.apos);
    testdb::Harness inteiro("retomada_inteiro_" + sufixo), cortado("retomada_cortado_" + sufixo);
    for (auto* h : {&inteiro, &cortado}) {
        h->ui.fluxo = kFluxo;
        h->conv.leINI();
        h->conv.abreConexoes();
        live::fill(h->db());
        h->conv.aplicaPassos(1, c.passo - 1);
    }
    // (the live tyres have no intake row: step 27 keeps its foreign key out, on both)
    const size_t antes = alertLines(cortado);
    ASSERT_EQ(alertLines(inteiro), antes);

    inteiro.conv.aplicaPassos(c.passo, c.passo);
    const size_t alertasInteiro = alertLines(inteiro) - antes;

    const auto todos = comandos(c.passo);
    ASSERT_LE(c.apos, static_cast<int>(todos.size()));
    cortado.conv.vgb_Cur_Atu = c.passo;
    for (int k = 0; k < c.apos; ++k) cortado.conv.executaItem(todos[k]);
    cortado.conv.aplicaPassos(c.passo, c.passo);

    EXPECT_EQ(alertLines(cortado) - antes, alertasInteiro) << passos_check::alertas(cortado);
    const auto a = estado(inteiro.db()), b = estado(cortado.db());
    EXPECT_EQ(a, b) << esquema::diferenca(a, b);
    if (c.passo == 18) {
        EXPECT_EQ(passos_check::valor(cortado.db(), "SELECT COUNT(*) FROM OP_OPERVEROPER"),
                  std::to_string(steps::InsertFluxo1().size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cortes, RetomadaDe, ::testing::ValuesIn(cortes()), [](const auto& info) {
    return "Step" + std::to_string(info.param.passo) + "After" + std::to_string(info.param.apos);
});

}  // namespace
