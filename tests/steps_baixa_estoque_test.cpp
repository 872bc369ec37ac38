// The stock-deduction triggers of step 15 on a database the program created
// and brought through step 15: the movements that coverage (270), patch
// application (190) and bonding application (265) book while
// OP_PARAM.BAIXA_ESTOQ is 'S', and the shop-floor balance (ITEM_SALDO.SALDO_CF)
// that the OP_MOVIMCF triggers move with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "db/firebird.h"
#include "tests/support/harness.h"
#include "tests/support/steps_check.h"

namespace {

using passos_check::cadastrosDoPneu;
using passos_check::inserePneu;
using passos_check::texto;

// One movement as "item qtd cost tyre operation record": quantities and costs
// with two decimals.
using Movimentos = std::vector<std::string>;

Movimentos movimentos(fb::Attachment& db, const std::string& filtro = "1 = 1") {
    Movimentos out;
    for (const auto& r : db.query("select trim(coditem_mov) || ' ' || cast(qtd as numeric(18,2)) || ' ' || "
                                  "cast(custmedio as numeric(18,2)) || ' ' || cod_pneu || ' ' || cod_operacao || "
                                  "' ' || reg_operacao from op_movimcf where " +
                                  filtro + " order by cod_mov")
                             .rows)
        out.push_back(*r[0]);
    // Several movements of one statement come in the order of its join.
    std::sort(out.begin(), out.end());
    return out;
}

std::string saldo(fb::Attachment& db, const std::string& item) {
    return texto(db, "select cast(saldo_cf as numeric(18,2)) from item_saldo where item = '" + item + "'");
}

void chave(fb::Attachment& db, const char* valor) {
    db.execute(std::string("update op_param set baixa_estoq = ") + valor);
}

// Items, cost tables, premolds, bonding strips and tyres with their scraping:
//  - PRE1 (cost table 1: 12.50 up to 2024-06-30, 99.00 from 2024-07-01), PRE2 (no cost table);
//  - bonding strips 1 (item LIG1, 0.25 per metre) and 2 (LIG2, 0.5), cost table 2 (3.25 in 2024);
//  - patches MANC1 (stock item PAG1, cost table 3: 2.50 in 2024), MANC2 (no stock item),
//    MANC3 (stock item PAG3, no cost table);
//  - premold 1 (PRE1, weight 0.5), premold 2 (PRE2, weight 0.25);
//  - tyres 1, 2, 4: scraping of reprocess 1 with premold 1 and perimeter 2000; tyre 3: none;
//    tyre 5: scraping of reprocess 1 (premold 1) and of reprocess 2 (premold 2).
struct Fabrica {
    testdb::Harness h;
    fb::Attachment& db;

    explicit Fabrica(const std::string& nome) : h(nome), db(h.db()) {
        h.applyThrough(15);
        EXPECT_FALSE(h.conv.excecoes) << h.conv.excecoes->at(1);
        for (const char* t : {"(1, 'PREMOLDADOS')", "(2, 'LIGACOES')", "(3, 'MANCHOES')"})
            db.execute(std::string("insert into op_tab_cus (cod_tab, descricao) values ") + t);
        struct Custo {
            const char *tabela, *ini, *fim, *valor;
        };
        for (const Custo c :
             {Custo{"1", "2024-01-01", "2024-06-30", "12.5"}, Custo{"1", "2024-07-01", "2024-12-31", "99"},
              Custo{"2", "2024-01-01", "2024-12-31", "3.25"}, Custo{"3", "2024-01-01", "2024-12-31", "2.5"}})
            db.execute(
                std::string("insert into op_cust_prod (cod_lanc, cod_cus, data_ini, data_fim, vr_custo, usuario) "
                            "values (null, ") +
                c.tabela + ", '" + c.ini + "', '" + c.fim + "', " + c.valor + ", 'TESTE')");
        struct Item {
            const char *cod, *tab, *prodag;
        };
        for (const Item i : {Item{"PRE1", "1", "null"}, Item{"PRE2", "null", "null"}, Item{"LIG1", "2", "null"},
                             Item{"LIG2", "2", "null"}, Item{"PAG1", "null", "null"}, Item{"PAG3", "null", "null"},
                             Item{"MANC1", "3", "'PAG1'"}, Item{"MANC2", "3", "null"}, Item{"MANC3", "null", "'PAG3'"}})
            db.execute(std::string("insert into item (coditem, descricao, usuario, tab_cust, prodag_itm) values ('") +
                       i.cod + "', '" + i.cod + "', 'TESTE', " + i.tab + ", " + i.prodag + ")");
        db.execute("insert into siestuni (codigo_uni, nome_uni, usuario) values ('UN', 'UNIDADE', 'TESTE')");
        cadastrosDoPneu(db);
        db.execute("insert into op_maqraspa (cod_maq, desc_maq) values (1, 'RASPADEIRA')");
        struct Premold {
            const char *cod, *item, *peso;
        };
        for (const Premold p : {Premold{"1", "PRE1", "0.5"}, Premold{"2", "PRE2", "0.25"}})
            db.execute(std::string("insert into op_premold (cod_premold, cod_prod, pesobanda, cod_des, cod_for, "
                                   "cod_medida, desc_premold, largbanda, complem, compbanda, numbanrolo, pesorolo) "
                                   "values (") +
                       p.cod + ", '" + p.item + "', " + p.peso + ", 1, 1, 'UN', 'BANDA', 1, 1, 1, 1, 1)");
        db.execute(
            "insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro) "
            "values (1, 'LIGACAO 1', 'LIG1', 5, 0.25)");
        db.execute(
            "insert into op_acessorios (cod_aces, desc_aces, cod_item, tipo_aces, pesometro) "
            "values (2, 'LIGACAO 2', 'LIG2', 5, 0.5)");
        // Operation 265 has no seed row; the bonding records and their movements need one.
        db.execute("insert into op_cadoperacao (cod_operacao, descricao) values (265, 'Aplicacao Ligacao')");
        for (int p = 1; p <= 5; ++p) inserePneu(db, p, 1);
        raspa(1, 1, 1);
        raspa(2, 1, 1);
        raspa(4, 1, 1);
        raspa(5, 1, 1);
        raspa(5, 2, 2);
        chave(db, "'S'");
    }

    void raspa(int pneu, int reprocesso, int premold) {
        db.execute(
            "insert into op_raspa (cod_pneu, reprocesso, maqraspa, perimetro, raio, cod_premold, cod_usuario, "
            "data, hora, nome_usuario) values (" +
            std::to_string(pneu) + ", " + std::to_string(reprocesso) + ", 1, 2000, 1, " + std::to_string(premold) +
            ", 1, '2024-01-01', '08:00:00', 'RASPADOR')");
    }

    // A coverage record; `ligacao` is a bonding strip code or "null".
    void cobertura(int cod, int pneu, const std::string& data, const std::string& ligacao) {
        db.execute(
            "insert into op_cobertura (cod_cob, cod_pneu, reprocesso, numroleta, cod_usuario, data, hora, "
            "cod_ligacao, nome_usuario) values (" +
            std::to_string(cod) + ", " + std::to_string(pneu) + ", 1, 1, 1, '" + data + "', '09:00:00', " + ligacao +
            ", 'COBRIDOR')");
    }

    std::map<std::string, std::string> saldos() {
        std::map<std::string, std::string> m;
        for (const char* i : {"PRE1", "PRE2", "LIG1", "LIG2", "PAG1", "PAG3", "MANC1", "MANC2", "MANC3"})
            m[i] = saldo(db, i);
        return m;
    }
};

TEST(BaixaEstoque, CoverageBooksPremoldAndBondingStrip) {
    Fabrica f("baixa_cobertura");
    auto& db = f.db;

    // With a bonding strip, on the last day of the first cost period: two movements.
    f.cobertura(1, 1, "2024-06-30", "1");
    EXPECT_EQ(movimentos(db), (Movimentos{"LIG1 500.00 3.25 1 270 1", "PRE1 1000.00 12.50 1 270 1"}));
    // Dated now and effected nowhere yet.
    EXPECT_EQ(texto(db,
                    "select count(*) from op_movimcf where data = current_date and hora is not null "
                    "and efetuado = 'N'"),
              "2");
    EXPECT_EQ(saldo(db, "PRE1"), "-1000.00");
    EXPECT_EQ(saldo(db, "LIG1"), "-500.00");

    // Without a bonding strip: the premold alone, with the cost of the second period.
    f.cobertura(2, 2, "2024-07-01", "null");
    EXPECT_EQ(movimentos(db, "reg_operacao = 2"), (Movimentos{"PRE1 1000.00 99.00 2 270 2"}));
    // A tyre without a scraping record of the same reprocess: nothing.
    f.cobertura(3, 3, "2024-03-01", "1");
    EXPECT_TRUE(movimentos(db, "reg_operacao = 3").empty());
    // No cost entry valid on the coverage's date: cost 0.
    f.cobertura(4, 4, "2025-03-01", "1");
    EXPECT_EQ(movimentos(db, "reg_operacao = 4"),
              (Movimentos{"LIG1 500.00 0.00 4 270 4", "PRE1 1000.00 0.00 4 270 4"}));
    EXPECT_EQ(saldo(db, "PRE1"), "-3000.00");
    EXPECT_EQ(saldo(db, "LIG1"), "-1000.00");

    // Another bonding strip: the bonding movement takes its item and quantity;
    // cost and record stay.
    db.execute("update op_cobertura set cod_ligacao = 2 where cod_cob = 1");
    EXPECT_EQ(movimentos(db, "reg_operacao = 1"),
              (Movimentos{"LIG2 1000.00 3.25 1 270 1", "PRE1 1000.00 12.50 1 270 1"}));
    EXPECT_EQ(saldo(db, "LIG1"), "-500.00");
    EXPECT_EQ(saldo(db, "LIG2"), "-1000.00");
    // From no strip to a strip: nothing is booked.
    db.execute("update op_cobertura set cod_ligacao = 1 where cod_cob = 2");
    EXPECT_EQ(movimentos(db, "reg_operacao = 2"), (Movimentos{"PRE1 1000.00 99.00 2 270 2"}));

    // Another reprocess with another premold: the premold movement is rewritten.
    f.cobertura(5, 5, "2024-03-01", "null");
    EXPECT_EQ(movimentos(db, "reg_operacao = 5"), (Movimentos{"PRE1 1000.00 12.50 5 270 5"}));
    db.execute("update op_cobertura set reprocesso = 2 where cod_cob = 5");
    EXPECT_EQ(movimentos(db, "reg_operacao = 5"), (Movimentos{"PRE2 500.00 12.50 5 270 5"}));
    EXPECT_EQ(saldo(db, "PRE1"), "-3000.00");
    EXPECT_EQ(saldo(db, "PRE2"), "-500.00");

    // From a strip to none: the rule moves the tyre's bonding movement to the
    // new (absent) item, which OP_MOVIMCF refuses, so the server refuses the
    // change of the coverage and its movements stay as they were.
    EXPECT_THROW(db.execute("update op_cobertura set cod_ligacao = null where cod_cob = 4"), fb::Error);
    EXPECT_EQ(texto(db, "select cod_ligacao from op_cobertura where cod_cob = 4"), "1");
    EXPECT_EQ(movimentos(db, "reg_operacao = 4"),
              (Movimentos{"LIG1 500.00 0.00 4 270 4", "PRE1 1000.00 0.00 4 270 4"}));

    // Deleting a coverage removes both its movements and gives the quantities back.
    db.execute("delete from op_cobertura where cod_cob = 1");
    EXPECT_TRUE(movimentos(db, "reg_operacao = 1").empty());
    EXPECT_EQ(saldo(db, "PRE1"), "-2000.00");
    EXPECT_EQ(saldo(db, "LIG2"), "0.00");
}

TEST(BaixaEstoque, PatchApplicationBooksEveryPatchOfTheTyre) {
    Fabrica f("baixa_manchao");
    auto& db = f.db;
    auto aplica = [&](const std::string& colunas, const std::string& valores, const std::string& data) {
        db.execute("insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora, nome_usuario" + colunas +
                   ") values (1, 1, 1, '" + data + "', '10:00:00', 'APLICADOR'" + valores + ")");
        return texto(db, "select max(cod_aplimanc) from op_aplimanc");
    };

    // Slots 1 and 3 filled, slot 2 with a patch that refers to no stock item.
    const std::string a = aplica(", cod_manc1, qtd_manc1, cod_manc2, qtd_manc2, cod_manc3, qtd_manc3",
                                 ", 'MANC1', 2, 'MANC2', 5, 'MANC3', 1", "2024-05-01");
    EXPECT_EQ(movimentos(db), (Movimentos{"PAG1 2.00 2.50 1 190 " + a, "PAG3 1.00 0.00 1 190 " + a}));
    EXPECT_EQ(texto(db, "select count(*) from op_movimcf where data = current_date and efetuado = 'N'"), "2");
    EXPECT_EQ(saldo(db, "PAG1"), "-2.00");
    EXPECT_EQ(saldo(db, "PAG3"), "-1.00");
    EXPECT_EQ(saldo(db, "MANC1"), "0.00");

    // A second record of the tyre books the patches of both records under its
    // own number, each at the cost of its own record's date.
    const std::string b = aplica(", cod_manc1, qtd_manc1", ", 'MANC1', 4", "2030-01-01");
    EXPECT_EQ(movimentos(db, "reg_operacao = " + b),
              (Movimentos{"PAG1 2.00 2.50 1 190 " + b, "PAG1 4.00 0.00 1 190 " + b, "PAG3 1.00 0.00 1 190 " + b}));
    EXPECT_EQ(movimentos(db, "reg_operacao = " + a).size(), 2u);
    EXPECT_EQ(saldo(db, "PAG1"), "-8.00");
    EXPECT_EQ(saldo(db, "PAG3"), "-2.00");

    // Updating a record replaces only the movements booked under its number,
    // by all the tyre's patches again.
    db.execute("update op_aplimanc set alterado = 'S' where cod_aplimanc = " + a);
    EXPECT_EQ(movimentos(db, "reg_operacao = " + a).size(), 3u);
    EXPECT_EQ(movimentos(db, "reg_operacao = " + b).size(), 3u);
    EXPECT_EQ(saldo(db, "PAG1"), "-12.00");
    EXPECT_EQ(saldo(db, "PAG3"), "-2.00");

    // Deleting a record keeps its movements and their deduction.
    db.execute("delete from op_aplimanc where cod_aplimanc = " + b);
    EXPECT_EQ(movimentos(db, "reg_operacao = " + b).size(), 3u);
    EXPECT_EQ(saldo(db, "PAG1"), "-12.00");

    // A patch of another tyre without stock item books nothing.
    db.execute(
        "insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora, nome_usuario, cod_manc1, "
        "qtd_manc1) values (2, 1, 1, '2024-05-01', '10:00:00', 'APLICADOR', 'MANC2', 3)");
    EXPECT_TRUE(movimentos(db, "cod_pneu = 2").empty());
}

TEST(BaixaEstoque, BondingApplicationBooksItsStrip) {
    Fabrica f("baixa_ligacao");
    auto& db = f.db;
    auto liga = [&](int cod, int pneu, int ligacao) {
        db.execute(
            "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, "
            "cod_ligacao, nome_usuario) values (" +
            std::to_string(cod) + ", " + std::to_string(pneu) + ", 1, 1, 1, '2024-02-01', '11:00:00', " +
            std::to_string(ligacao) + ", 'LIGADOR')");
    };

    liga(1, 1, 1);
    EXPECT_EQ(movimentos(db), (Movimentos{"LIG1 500.00 3.25 1 265 1"}));
    EXPECT_EQ(texto(db, "select count(*) from op_movimcf where data = current_date and efetuado = 'N'"), "1");
    EXPECT_EQ(saldo(db, "LIG1"), "-500.00");
    // No scraping record of the tyre's reprocess: nothing.
    liga(2, 3, 1);
    EXPECT_TRUE(movimentos(db, "reg_operacao = 2").empty());

    // A change rebooks the record's movement from the new values.
    db.execute("update op_aplic_lig set cod_ligacao = 2 where cod_lig = 1");
    EXPECT_EQ(movimentos(db), (Movimentos{"LIG2 1000.00 3.25 1 265 1"}));
    EXPECT_EQ(saldo(db, "LIG1"), "0.00");
    EXPECT_EQ(saldo(db, "LIG2"), "-1000.00");

    db.execute("delete from op_aplic_lig where cod_lig = 1");
    EXPECT_TRUE(movimentos(db).empty());
    EXPECT_EQ(saldo(db, "LIG2"), "0.00");
}

// With the switch off (or never set) nothing is booked, changed or removed;
// movements booked while it was on stay.
TEST(BaixaEstoque, SwitchOffLeavesMovementsAlone) {
    Fabrica f("baixa_desligada");
    auto& db = f.db;
    f.cobertura(1, 1, "2024-03-01", "1");
    db.execute(
        "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, cod_ligacao, "
        "nome_usuario) values (1, 1, 1, 1, 1, '2024-02-01', '11:00:00', 1, 'LIGADOR')");
    const Movimentos ligada = movimentos(db);
    ASSERT_EQ(ligada.size(), 3u);
    const auto saldos = f.saldos();

    for (const char* valor : {"'N'", "null"}) {
        SCOPED_TRACE(valor);
        chave(db, valor);
        f.cobertura(2, 2, "2024-03-01", "1");
        db.execute(
            "insert into op_aplimanc (cod_pneu, reprocesso, cod_usuario, data, hora, nome_usuario, cod_manc1, "
            "qtd_manc1) values (1, 1, 1, '2024-05-01', '10:00:00', 'APLICADOR', 'MANC1', 2)");
        db.execute(
            "insert into op_aplic_lig (cod_lig, cod_pneu, reprocesso, lote1, cod_usuario, data, hora, "
            "cod_ligacao, nome_usuario) values (2, 2, 1, 1, 1, '2024-02-01', '11:00:00', 1, 'LIGADOR')");
        db.execute("update op_cobertura set cod_ligacao = 2");
        db.execute("update op_aplimanc set alterado = 'S'");
        db.execute("update op_aplic_lig set cod_ligacao = 2");
        EXPECT_EQ(movimentos(db), ligada);
        db.execute("delete from op_cobertura where cod_cob = 2");
        db.execute("delete from op_aplimanc");
        db.execute("delete from op_aplic_lig where cod_lig = 2");
        db.execute("update op_cobertura set cod_ligacao = 1");
        db.execute("update op_aplic_lig set cod_ligacao = 1");
        EXPECT_EQ(movimentos(db), ligada);
        EXPECT_EQ(f.saldos(), saldos);
    }
    db.execute("delete from op_cobertura");
    db.execute("delete from op_aplic_lig");
    EXPECT_EQ(movimentos(db), ligada);
}

}  // namespace
