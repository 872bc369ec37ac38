// The triggers that steps 4, 6 and 8 install, on databases the program
// created: the cost-period checks of OP_CUST_PROD in both of its layouts, and
// the skiving trigger that writes the empty patch records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::cadastrosDoPneu;
using passos_check::texto;

// Turns a date into an SQL literal: "2024-01-10" becomes '2024-01-10' and nullptr becomes null, so
// the cases without a start or end date write a NULL column.
std::string q(const char* data) { return data ? std::string("'") + data + "'" : "null"; }

// --- cost periods ------------------------------------------------------------------------

enum class Resultado { Aceito, Inicial, Final };

// Names are compared instead of enum values so a failed EXPECT_EQ prints the exception name; the
// default branch stands for Final.
std::string nome(Resultado r) {
    switch (r) {
        case Resultado::Aceito: return "accepted";
        case Resultado::Inicial: return "PER_CUST_EM_USO";
        default: return "PER_CUST_EM_USO_F";
    }
}

// What the server answered to one insert or update of a period.
Resultado resultado(fb::Attachment& db, const std::string& sql) {
    // A statement that runs becomes Aceito; otherwise the exception name in the server's message
    // decides the result.
    try {
        db.execute(sql);
        return Resultado::Aceito;
    } catch (const fb::Error& e) {
        const std::string m = e.what();
        // PER_CUST_EM_USO is a prefix of PER_CUST_EM_USO_F, so the longer name must be tested
        // first or every final-date refusal would count as initial.
        if (m.find("PER_CUST_EM_USO_F") != std::string::npos) {
            EXPECT_NE(m.find("(final)"), std::string::npos) << m;
            return Resultado::Final;
        }
        if (m.find("PER_CUST_EM_USO") != std::string::npos) {
            EXPECT_NE(m.find("(inicial)"), std::string::npos) << m;
            return Resultado::Inicial;
        }
        // Any other error fails the test but is returned as Aceito, so the caller's row-count
        // check reports the mismatch as well.
        ADD_FAILURE() << "unexpected error: " << m;
        return Resultado::Aceito;
    }
}

struct CasoPeriodo {
    const char* nome;
    const char* ini;  // the new period; the existing one is 2024-01-10 .. 2024-01-20
    const char* fim;
    bool outroGrupo;  // another product (first layout) or cost table (second layout)
    // The same expectation holds for the insert path and for the update path.
    Resultado esperado;
};

// Against the existing 2024-01-10..2024-01-20 the cases expect a refusal when the new range
// contains an end point of the old one, with both bounds inclusive (2024-01-20..2024-01-25
// contains the end day). Final is expected when both are contained. A range strictly inside
// (12..18) contains neither point and passes, as do ranges with a null date and ranges in another
// group.
const CasoPeriodo kPeriodos[] = {
    {"before, apart", "2024-01-01", "2024-01-09", false, Resultado::Aceito},
    {"after, apart", "2024-01-21", "2024-01-31", false, Resultado::Aceito},
    {"contains the end", "2024-01-15", "2024-01-25", false, Resultado::Final},
    {"contains the start", "2024-01-05", "2024-01-15", false, Resultado::Inicial},
    {"contains both: end tested first", "2024-01-01", "2024-01-31", false, Resultado::Final},
    {"starts on the end day", "2024-01-20", "2024-01-25", false, Resultado::Final},
    {"ends on the start day", "2024-01-05", "2024-01-10", false, Resultado::Inicial},
    {"the same period", "2024-01-10", "2024-01-20", false, Resultado::Final},
    {"lies inside the other", "2024-01-12", "2024-01-18", false, Resultado::Aceito},
    {"other group, contains both", "2024-01-01", "2024-01-31", true, Resultado::Aceito},
    {"no start date", nullptr, "2024-01-31", false, Resultado::Aceito},
    {"no end date", "2024-01-01", nullptr, false, Resultado::Aceito},
};

// Each instance applies a different number of steps, so the grouping column and the key column
// differ between the two table shapes.
struct Layout {
    int passos;  // steps applied
    const char* nome;
    const char* grupo;   // the column that groups the periods
    const char* grupoA;  // its value for the existing period
    const char* grupoB;
    const char* chave;  // the key the insert trigger draws
};

class PeriodoDeCusto : public ::testing::TestWithParam<Layout> {};

TEST_P(PeriodoDeCusto, OverlapChecksOnInsertAndUpdate) {
    const Layout L = GetParam();
    testdb::Harness h(std::string("custo_") + L.nome);
    h.applyThrough(L.passos);
    ASSERT_FALSE(h.conv.excecoes) << h.conv.excecoes->at(1);
    auto& db = h.db();
    // With 5 steps the periods group by product, so items A and B are needed; from step 6 they
    // group by cost table, so tables 1 and 2 are created instead.
    if (L.passos < 6) {
        db.execute("insert into item (coditem, descricao, usuario) values ('A', 'A', 'TESTE')");
        db.execute("insert into item (coditem, descricao, usuario) values ('B', 'B', 'TESTE')");
    } else {
        db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (1, 'A', 'TESTE')");
        db.execute("insert into op_tab_cus (cod_tab, descricao, usuario) values (2, 'B', 'TESTE')");
    }
    const std::string grupo = L.grupo;
    // The key is always given as null so the insert trigger must draw it; g is already an SQL
    // literal ('A' or 1).
    auto insere = [&](const std::string& g, const std::string& ini, const std::string& fim) {
        return "insert into op_cust_prod (" + std::string(L.chave) + ", " + grupo +
               ", data_ini, data_fim, vr_custo, usuario) values (null, " + g + ", " + ini + ", " + fim +
               ", 1, 'TESTE')";
    };
    // Each check starts from exactly one period, 2024-01-10..2024-01-20 in group A.
    auto base = [&] {
        db.execute("delete from op_cust_prod");
        db.execute(insere(L.grupoA, "'2024-01-10'", "'2024-01-20'"));
    };

    for (const auto& c : kPeriodos) {
        SCOPED_TRACE(c.nome);
        const std::string g = c.outroGrupo ? L.grupoB : L.grupoA;

        base();
        const Resultado ins = resultado(db, insere(g, q(c.ini), q(c.fim)));
        EXPECT_EQ(nome(ins), nome(c.esperado)) << "insert";
        // A refused insert leaves only the base row, so the count is 1; an accepted one makes 2.
        EXPECT_EQ(texto(db, "select count(*) from op_cust_prod"), ins == Resultado::Aceito ? "2" : "1");

        // The same period reached by changing a row that lay elsewhere.
        base();
        // The row starts in 2030, far from the base period so its insert passes, and is then moved
        // into the case's range; its key is read as the maximum, the row just drawn.
        db.execute(insere(g, "'2030-01-01'", "'2030-01-31'"));
        const std::string chaveMovida = texto(db, "select max(" + std::string(L.chave) + ") from op_cust_prod");
        const Resultado upd = resultado(db, "update op_cust_prod set data_ini = " + q(c.ini) +
                                                ", data_fim = " + q(c.fim) + " where " + L.chave + " = " + chaveMovida);
        EXPECT_EQ(nome(upd), nome(c.esperado)) << "update";
        // A refused update leaves the 2030 start in place (count 1); an accepted one moves it away
        // (count 0).
        EXPECT_EQ(texto(db, "select count(*) from op_cust_prod where data_ini = '2030-01-01'"),
                  upd == Resultado::Aceito ? "0" : "1");
    }

    // A row is never checked against itself: widening the only period of its group.
    base();
    // The update has no where clause but touches only the base row, so acceptance shows the row is
    // not compared with its own old dates.
    EXPECT_EQ(nome(resultado(db, "update op_cust_prod set data_ini = '2024-01-01', data_fim = '2024-12-31'")),
              nome(Resultado::Aceito));
    // Keys come from the generator when given null.
    const std::string k1 = texto(db, "select max(" + std::string(L.chave) + ") from op_cust_prod");
    db.execute(insere(L.grupoB, "'2025-01-01'", "'2025-01-31'"));
    // After the widened base row, a null key yields the previous maximum plus one.
    EXPECT_EQ(std::stoi(texto(db, "select max(" + std::string(L.chave) + ") from op_cust_prod")), std::stoi(k1) + 1);
}

// The instance name comes from the layout, so each run shows which table shape it tested.
INSTANTIATE_TEST_SUITE_P(Passos, PeriodoDeCusto,
                         ::testing::Values(Layout{5, "first_layout", "cod_prod", "'A'", "'B'", "cod_cus"},
                                           Layout{6, "second_layout", "cod_cus", "1", "2", "cod_lanc"}),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- skiving -----------------------------------------------------------------------------

enum class JaTem { Nada, Preparacao, Aplicacao, PreparacaoAnterior };

// de and para are the situation before and after the update; jaTem says which patch records exist
// beforehand; age says whether the trigger should write anything.
struct CasoEscare {
    const char* nome;
    int de, para;
    JaTem jaTem;
    bool age;
};

// The cases expect action only when the situation leaves 2 and the tyre has no preparation or
// application of the skiving's reprocess; a preparation of reprocess 1 does not count.
const CasoEscare kEscare[] = {
    {"2 to 1", 2, 1, JaTem::Nada, true},
    {"2 to 3", 2, 3, JaTem::Nada, true},
    {"1 to 3", 1, 3, JaTem::Nada, false},
    {"3 to 1", 3, 1, JaTem::Nada, false},
    {"2 unchanged", 2, 2, JaTem::Nada, false},
    {"2 to 1, preparation of this reprocess exists", 2, 1, JaTem::Preparacao, false},
    {"2 to 1, application of this reprocess exists", 2, 1, JaTem::Aplicacao, false},
    {"2 to 1, only a preparation of an earlier reprocess", 2, 1, JaTem::PreparacaoAnterior, true},
};

// Everything the trigger may touch for one tyre.
struct Estado {
    // All figures are kept as text; the defaulted operator== lets EXPECT_EQ compare the four at
    // once.
    std::string preps, aplis, operacao, repeticoes;
    bool operator==(const Estado&) const = default;
};

Estado estado(fb::Attachment& db, int pneu) {
    const std::string p = std::to_string(pneu);
    Estado e;
    e.preps = texto(db, "select count(*) from op_prepmanc where cod_pneu = " + p);
    e.aplis = texto(db, "select count(*) from op_aplimanc where cod_pneu = " + p);
    e.operacao = texto(db, "select operacao from op_cadpneu where cod_pneu = " + p);
    // Repetitions are joined as "operation=done " in key order, which follows the insert order
    // below: 180, 190, 220 of reprocess 2, then 180 of reprocess 1.
    for (const auto& r :
         db.query("select oper_rep, realizada from op_operacoes_rep where cod_pneu = " + p + " order by cod_oper_rep")
             .rows)
        e.repeticoes += *r[0] + "=" + *r[1] + " ";
    return e;
}

TEST(Escareacao, PatchRecordsOnlyWhenTheSituationLeaves2ForANewPatchlessTyre) {
    testdb::Harness h("escare");
    h.applyThrough(8);
    ASSERT_FALSE(h.conv.excecoes) << h.conv.excecoes->at(1);
    auto& db = h.db();
    cadastrosDoPneu(db);

    // Each case gets a fresh tyre numbered by its position, reused as entry, tyre number and
    // skiving key, so cases cannot see each other's records.
    int pneu = 0;
    for (const auto& c : kEscare) {
        SCOPED_TRACE(c.nome);
        ++pneu;
        const std::string p = std::to_string(pneu);
        // The tyre is in its second pass through the plant.
        db.execute(
            "insert into op_cadpneu (cod_pneu, cod_entrada, numcoleta, numpneu, cod_processo, cod_fabricante, "
            "cod_medida, cod_modelo, cod_desenho, cod_forborra, cod_tpborra, reprocesso, operacao) values (" +
            p + ", " + p + ", 1, '" + p + "', 1, 1, 1, 1, 1, 1, 1, 2, 170)");
        struct Repeticao {
            int reprocesso, oper;
        };
        // The 180 of reprocess 1 and the 220 of reprocess 2 must stay undone, showing that only
        // 180 and 190 of the skiving's reprocess are marked.
        for (const Repeticao r : {Repeticao{2, 180}, Repeticao{2, 190}, Repeticao{2, 220}, Repeticao{1, 180}})
            db.execute("insert into op_operacoes_rep (cod_pneu, reprocesso, oper_rep, oper_orig, realizada) values (" +
                       p + ", " + std::to_string(r.reprocesso) + ", " + std::to_string(r.oper) + ", 130, 'N')");
        auto preparacao = [&](int reprocesso) {
            db.execute(
                "insert into op_prepmanc (cod_pneu, reprocesso, qtd_manc, aprovado, cod_usuario, data, hora, "
                "nome_usuario) values (" +
                p + ", " + std::to_string(reprocesso) + ", 1, 1, 1, '2024-01-01', '08:00:00', 'ANTES')");
        };
        if (c.jaTem == JaTem::Preparacao) preparacao(2);
        if (c.jaTem == JaTem::PreparacaoAnterior) preparacao(1);
        if (c.jaTem == JaTem::Aplicacao)
            db.execute(
                "insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora, nome_usuario) "
                "values (" +
                p + ", 2, 1, '2024-01-01', '08:00:00', 'ANTES')");
        // The skiving is inserted before the snapshot, so only the effect of the update is
        // measured.
        db.execute(
            "insert into op_escare (cod_escare, cod_pneu, reprocesso, cod_sitpneu, cod_usuario, data, hora, "
            "nome_usuario) values (" +
            p + ", " + p + ", 2, " + std::to_string(c.de) + ", 1, '2024-01-01', '08:00:00', 'ESCAREADOR')");

        const Estado antes = estado(db, pneu);
        // User, date, time and name change too, so the checks below can show that new records copy
        // the updated row.
        db.execute("update op_escare set cod_sitpneu = " + std::to_string(c.para) +
                   ", cod_usuario = 77, data = '2024-03-05', hora = '10:20:30', nome_usuario = 'REVISOR' "
                   "where cod_escare = " +
                   p);
        const Estado depois = estado(db, pneu);

        // When nothing should happen, counts, operation and repetitions must all be unchanged.
        if (!c.age) {
            EXPECT_EQ(depois, antes);
            continue;
        }
        // Exactly one preparation and one application are added, and the tyre moves to operation
        // 190.
        EXPECT_EQ(std::stoi(depois.preps), std::stoi(antes.preps) + 1);
        EXPECT_EQ(std::stoi(depois.aplis), std::stoi(antes.aplis) + 1);
        EXPECT_EQ(depois.operacao, "190");
        // Only the 180 and 190 repetitions of the skiving's reprocess are done.
        EXPECT_EQ(depois.repeticoes, "180=S 190=S 220=N 180=N ");
        // The new records carry the changed skiving's values.
        EXPECT_EQ(texto(db,
                        "select reprocesso || ' ' || qtd_manc || ' ' || aprovado || ' ' || cod_usuario || ' ' || "
                        "data || ' ' || hora || ' ' || trim(nome_usuario) || ' ' || alterado || ' ' || utiliza || "
                        "' ' || cod_operacao from op_prepmanc where cod_pneu = " +
                            p + " and reprocesso = 2"),
                  "2 0 1 77 2024-03-05 10:20:30.0000 REVISOR N N 180");
        // The application carries no patch, so coalesce shows cod_manc1 as "-"; the preparation
        // above has quantity 0 and operation 180.
        EXPECT_EQ(texto(db,
                        "select reprocesso || ' ' || cod_usuario || ' ' || data || ' ' || hora || ' ' || "
                        "trim(nome_usuario) || ' ' || alterado || ' ' || utiliza || ' ' || cod_operacao || ' ' || "
                        "coalesce(cod_manc1, '-') from op_aplimanc where cod_pneu = " +
                            p),
                  "2 77 2024-03-05 10:20:30.0000 REVISOR N N 190 -");
    }
}

}  // namespace
