// Steps 28 to 38: what each statement does on a new database and on a second
// run, the security database, the roller key, the autoclave counter and a
// conversion that starts at version 30.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/steps_check.h"

using namespace passos_check;

namespace {

// Module name that step 28 writes into UCMODULE; confere28 counts the rows holding it and compares
// that count with the table's total.
const char* const kModulo = "QX Chão de Fábrica";
// Exact text of step 31's message, with '\r' between the two sentences; mensagens31 needs an exact
// match on it.
const char* const kMsg31 = "Configure o núcleo origem do Chão de Fábrica!\rCadastro >> Núcleos.";

// Counts, across the whole harness lifetime, the UI messages with this exact text and type 1, so
// the result is a running total and not a per-run count: after the fresh and again runs of step 31
// it is 2, and ConversionFromVersion30 expects 1 because steps up to 30 never show it.
int mensagens31(const testdb::Harness& h) {
    int n = 0;
    for (const auto& m : h.ui.mensagens)
        if (m.texto == kMsg31 && m.tipo == 1) ++n;
    return n;
}

// Applies steps 1 to 27, then each of steps 28 to 38 twice in a row, fresh and again, checking
// each statement's outcome and the catalogue after every application.
TEST(Passos28a38, FreshAndAgainOutcomesAndCatalogue) {
    testdb::Harness h("steps_28_38_walk");
    h.applyThrough(27);
    // Later expectations assume a clean baseline, so any alert from the earlier steps stops the
    // test here.
    ASSERT_FALSE(h.conv.excecoes) << "steps 1-27 on a new database:\n" << alertas(h);
    auto& db = h.db();

    // Holds the number of rows in UCTABRIGHTS; confere28 compares both its counts against this
    // total.
    int linhasSeguranca = 0;
    {
        // The scoped block closes this security connection before any step runs.
        auto seg = bancoSenhas(h);
        // Moving every row to another module first makes step 28's rewrite visible, and it still
        // is on the again run.
        seg.execute("update UCTABRIGHTS set UCMODULE = 'outro'");
        linhasSeguranca = std::stoi(valor(seg, "select count(*) from UCTABRIGHTS"));
    }
    // With an empty table, the count of 0 would equal the total of 0 and confere28 would pass
    // without step 28 doing anything.
    ASSERT_GT(linhasSeguranca, 0) << "the security database of the harness needs rows in UCTABRIGHTS";

    // Every row must now carry kModulo, and the total must be unchanged, so no rights row was
    // added or dropped; the harness's own security connection must be closed afterwards while the
    // production one stays open.
    auto confere28 = [&] {
        auto seg = bancoSenhas(h);
        EXPECT_EQ(valor(seg, std::string("select count(*) from UCTABRIGHTS where UCMODULE = '") + kModulo + "'"),
                  std::to_string(linhasSeguranca));
        EXPECT_EQ(valor(seg, "select count(*) from UCTABRIGHTS"), std::to_string(linhasSeguranca));
        // Step 28 runs both fresh and again, so the connection is closed after each run.
        EXPECT_FALSE(h.dm.conSenhas.isOpen()) << "the security connection stays closed after step 28";
        EXPECT_TRUE(h.dm.conPrincipal.isOpen());
    };
    // The four objects correspond to the four statements of step 29. restricao returns "KIND
    // TABLE(cols) [-> TABLE(cols)] index NAME", and coluna returns "DOMAIN,NULLABILITY".
    auto confere29 = [&] {
        EXPECT_EQ(restricao(db, "FK_OP_PREPBANDA_OP_PREMOLD"),
                  "FOREIGN KEY OP_PREPBANDA(COD_PREMOLD) -> OP_PREMOLD(COD_PREMOLD) index FK_OP_PREPBANDA_4");
        EXPECT_EQ(coluna(db, "OP_ROLETADEIRA", "COD_ROLET"), "COD_ROLETADEIRA,NOT NULL");
        EXPECT_EQ(restricao(db, "PK_OP_ROLETADEIRA"), "PRIMARY KEY OP_ROLETADEIRA(COD_ROLET) index PK_OP_ROLETADEIRA1");
        EXPECT_EQ(restricao(db, "FK_OP_COBERTURA_OP_ROLETADEIRA"),
                  "FOREIGN KEY OP_COBERTURA(NUMROLETA) -> OP_ROLETADEIRA(COD_ROLET) index "
                  "FK_OP_COBERTURA_OP_ROLETADEIRA1");
    };
    // The trigger must exist on OP_ENCAUTO_T in the form gatilho reports, and its source must
    // increment numpasatual. Both statements run again on the second pass, so the checks are the
    // same.
    auto confere30 = [&] {
        EXPECT_EQ(gatilho(db, "OP_ENCAUTO_T_AI0"), "OP_ENCAUTO_T 2 active 0");
        EXPECT_EQ(valor(db,
                        "select count(*) from rdb$triggers where rdb$trigger_name = 'OP_ENCAUTO_T_AI0' and "
                        "rdb$trigger_source containing 'numpasatual + 1'"),
                  "1");
    };
    // Expected running total of step 31 messages; confere31 raises it before comparing, so the
    // fresh run expects 1 and the again run expects 2. That shows the message is shown even when
    // all ten statements are skipped.
    int msgs31 = 0;
    auto confere31 = [&] {
        EXPECT_EQ(mensagens31(h), ++msgs31) << "the message is shown once per run of the step";
        // The seven nuclei with status A must be present exactly once after the again run, so a
        // second run adds no duplicate rows.
        EXPECT_EQ(linhasDe(db, "select cod_nucleo, trim(status) from nucleos order by cod_nucleo"),
                  (std::vector<std::string>{"0|A", "10|A", "11|A", "12|A", "20|A", "21|A", "22|A"}));
        EXPECT_EQ(tipo(db, "NUCLEOS", "ORIGEM"), "CHAR(1)");
        EXPECT_EQ(coluna(db, "OP_ENTPNEU", "COD_ENTRADA_TXT"), "COD_ENTRADAPNEU,NULL");
        EXPECT_EQ(coluna(db, "OP_ENTPNEU", "NUM_COL_TXT"), "NUMCOLETA,NULL");
        EXPECT_EQ(coluna(db, "OP_CADPNEU", "OS_REFERENTE"), "COD_PNEU,NULL");
    };
    // On the again run the generator creation is skipped but the description statement runs again;
    // the text read back must be the same either way.
    auto confere32 = [&] {
        EXPECT_TRUE(gerador(db, "GEN_EXP_COL"));
        EXPECT_EQ(valor(db,
                        "select cast(rdb$description as varchar(100)) from rdb$generators where "
                        "rdb$generator_name = 'GEN_EXP_COL'"),
                  "CONTADOR DAS COLETAS EXPORTADAS");
    };
    auto confere33 = [&] { EXPECT_EQ(coluna(db, "OP_PREMOLD", "PRE_COM_LIG"), "SIM_NAO_NPADRAO,NULL"); };
    // The column list is asserted first because the loop reads tipos and nn by position. A
    // different list makes ASSERT_EQ return from the lambda before it indexes the arrays against
    // the wrong columns.
    auto confere34 = [&] {
        EXPECT_TRUE(gerador(db, "GEN_HIST_LIB_FLUX_ID"));
        const std::vector<std::string> cols = {"CODIGO", "STATUS", "DATA", "HORA", "COD_PNEU", "USUARIO"};
        ASSERT_EQ(colunas(db, "HIST_LIB_FLUX"), cols);
        const char* tipos[] = {"BIGINT", "CHAR(1)", "DATE", "TIME", "NUMERIC(10,0)", "CHAR(30)"};
        // Only USUARIO may be null; the other five columns must report ",NOT NULL".
        const bool nn[] = {true, true, true, true, true, false};
        for (size_t i = 0; i < cols.size(); ++i) {
            SCOPED_TRACE(cols[i]);
            EXPECT_EQ(tipo(db, "HIST_LIB_FLUX", cols[i]), tipos[i]);
            EXPECT_EQ(coluna(db, "HIST_LIB_FLUX", cols[i]).ends_with(",NOT NULL"), nn[i]);
        }
        EXPECT_EQ(restricao(db, "PK_HIST_LIB_FLUX"), "PRIMARY KEY HIST_LIB_FLUX(CODIGO) index PK_HIST_LIB_FLUX");
        EXPECT_EQ(restricao(db, "FK_HIST_LIB_FLUX_1"),
                  "FOREIGN KEY HIST_LIB_FLUX(COD_PNEU) -> OP_CADPNEU(COD_PNEU) index FK_HIST_LIB_FLUX_OP_CADPNEU");
    };
    // Ordering by name puts the _F exception, with the "(final)" message, after the base one, so
    // the two-row vector matches.
    auto confere35 = [&] {
        EXPECT_EQ(linhasDe(db,
                           "select trim(rdb$exception_name), rdb$message from rdb$exceptions where "
                           "rdb$exception_name starting with 'PER_CUST_EM_USO' order by 1"),
                  (std::vector<std::string>{
                      "PER_CUST_EM_USO|Já foi cadastrado, custo neste período para este produto (inicial)",
                      "PER_CUST_EM_USO_F|Já foi cadastrado, custo neste período para este produto (final)"}));
    };
    // POR_CUSTO has the same eleven columns as POR_ITEM with PROTAB put in front.
    auto confere36 = [&] {
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_ITEM"),
                  (std::vector<std::string>{"COD_PREMOLD", "CODITEM", "COD_PNEU", "COD_MEDIDA", "DESC_MEDIDA",
                                            "DESC_PREMOLD", "VR_CUSTO", "VR_UNIT", "DATA_INI", "DATA_FIM", "GRUPO"}));
        EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_CUSTO"),
                  (std::vector<std::string>{"PROTAB", "COD_PREMOLD", "CODITEM", "COD_PNEU", "COD_MEDIDA", "DESC_MEDIDA",
                                            "DESC_PREMOLD", "VR_CUSTO", "VR_UNIT", "DATA_INI", "DATA_FIM", "GRUPO"}));
    };
    // Values already in QUANTIDADE columns, one of them with all 13 digits.
    auto antes37 = [&] {
        // Runs only before the fresh case of step 37; the again case checks the same two rows,
        // which are still in the table.
        db.execute("insert into op_autoclave (cod_autoclave, desc_autoclave, qtd_pneu) values (1, 'A1', 12)");
        db.execute(
            "insert into op_autoclave (cod_autoclave, desc_autoclave, qtd_pneu) values (2, 'A2', "
            "9876543210123)");
    };
    // The QUANTIDADE domain must be precision 18 and scale 0, and both columns checked must show
    // that type.
    auto confere37 = [&] {
        EXPECT_EQ(valor(db,
                        "select rdb$field_precision || ',' || rdb$field_scale from rdb$fields where "
                        "rdb$field_name = 'QUANTIDADE'"),
                  "18,0");
        EXPECT_EQ(tipo(db, "OP_AUTOCLAVE", "QTD_PNEU"), "NUMERIC(18,0)");
        EXPECT_EQ(tipo(db, "OP_PREPBANDA", "COD_LOTE1"), "NUMERIC(18,0)");
        // The 13-digit value must come back unchanged after the widening, on both runs.
        EXPECT_EQ(linhasDe(db, "select qtd_pneu from op_autoclave order by cod_autoclave"),
                  (std::vector<std::string>{"12", "9876543210123"}));
    };
    // Four suffixes (6 to 9) times three columns give the twelve statements listed for step 38.
    auto confere38 = [&] {
        for (int n = 6; n <= 9; ++n) {
            const std::string k = std::to_string(n);
            EXPECT_EQ(coluna(db, "OP_APLIMANC", "COD_MANC" + k), "COD_PRODUTO,NULL");
            EXPECT_EQ(coluna(db, "OP_APLIMANC", "QTD_MANC" + k), "QUANTIDADE_2-0,NULL");
            EXPECT_EQ(coluna(db, "OP_APLIMANC", "VR_MANC" + k), "VALORES,NULL");
        }
    };

    // One application of one step. esperado lists the outcome of each of the step's statements in
    // order, and its length must match the statement count. antes defaults to empty and is set
    // only for the fresh case of step 37.
    struct Aplicacao {
        int passo;
        const char* quando;
        std::vector<R> esperado;
        std::function<void()> confere;
        std::function<void()> antes = {};
    };
    // Each again entry shows which statements are guarded against repeating (Pula) and which are
    // rerun (Roda). For example, step 32 skips the generator but rewrites its description, while
    // steps 28, 30 and 35 rerun everything.
    const std::vector<Aplicacao> casos = {
        {28, "fresh", {R::Roda}, confere28},          {28, "again", {R::Roda}, confere28},
        {29, "fresh", vezes(4, R::Roda), confere29},  {29, "again", vezes(4, R::Pula), confere29},
        {30, "fresh", {R::Roda, R::Roda}, confere30}, {30, "again", {R::Roda, R::Roda}, confere30},
        {31, "fresh", vezes(10, R::Roda), confere31}, {31, "again", vezes(10, R::Pula), confere31},
        {32, "fresh", {R::Roda, R::Roda}, confere32}, {32, "again", {R::Pula, R::Roda}, confere32},
        {33, "fresh", {R::Roda}, confere33},          {33, "again", {R::Pula}, confere33},
        {34, "fresh", vezes(4, R::Roda), confere34},  {34, "again", vezes(4, R::Pula), confere34},
        {35, "fresh", {R::Roda, R::Roda}, confere35}, {35, "again", {R::Roda, R::Roda}, confere35},
        {36, "fresh", {R::Roda, R::Roda}, confere36}, {36, "again", {R::Pula, R::Pula}, confere36},
        {37, "fresh", {R::Roda}, confere37, antes37}, {37, "again", {R::Roda}, confere37},
        {38, "fresh", vezes(12, R::Roda), confere38}, {38, "again", vezes(12, R::Pula), confere38},
    };
    // Order matters: each case works on the database state left by the one before it, and each
    // again case comes straight after the fresh case of the same step.
    for (const auto& c : casos) {
        SCOPED_TRACE("step " + std::to_string(c.passo) + " " + c.quando);
        if (c.antes) c.antes();
        aplicaEConfere(h, c.passo, c.esperado);
        c.confere();
    }
    // Exactly one message from each of the two runs of step 31, and none from any other step.
    EXPECT_EQ(mensagens31(h), 2);
}

// Without the rights table, step 28's single statement alerts, and the next step must still be
// applied to the production database.
TEST(Passos28a38, FailingSecurityUpdateLeavesTheRunOnTheProductionDatabase) {
    testdb::Harness h("steps_28_no_rights_table");
    h.applyThrough(27);
    // Closes the harness's security connection first; the table is then dropped through a separate
    // connection that the block closes.
    h.dm.fechaSenhas();
    {
        auto seg = bancoSenhas(h);
        seg.execute("drop table UCTABRIGHTS");
    }
    // Step 28 has one statement, so one Alerta entry covers the whole step.
    aplicaEConfere(h, 28, {R::Alerta});
    ASSERT_TRUE(h.conv.excecoes);
    EXPECT_NE(h.conv.excecoes->at(1).find("UCTABRIGHTS"), std::string::npos) << h.conv.excecoes->at(1);
    // The security connection is closed even after the failed update.
    EXPECT_FALSE(h.dm.conSenhas.isOpen());
    // The next step works on the production database again.
    aplicaEConfere(h, 29, vezes(4, R::Roda));
    // The primary key read back from the production attachment shows that step 29 ran there and
    // not on the security database.
    EXPECT_EQ(restricao(h.db(), "PK_OP_ROLETADEIRA"), "PRIMARY KEY OP_ROLETADEIRA(COD_ROLET) index PK_OP_ROLETADEIRA1");
}

// The NOT NULL of COD_ROLET is checked against the rows already there: a
// roller without code is reported, never hidden under the new key.
TEST(Passos28a38, RollerKeyOnExistingRows) {
    // Steps 1 to 28 only; step 29 is applied three times below, each time after adjusting the
    // rollers.
    testdb::Harness h("steps_29_rollers");
    h.applyThrough(28);
    auto& db = h.db();
    db.execute("insert into op_roletadeira (cod_rolet, desc_rolet) values (1, 'um')");
    // The key trigger numbers a roller inserted without code; only an update leaves one without.
    db.execute("insert into op_roletadeira (cod_rolet, desc_rolet) values (null, 'sem codigo')");
    // After this update, the roller 'sem codigo' holds a null COD_ROLET while roller 1 holds code
    // 1.
    db.execute("update op_roletadeira set cod_rolet = null where desc_rolet = 'sem codigo'");

    // rotulo labels the case, ajuste is optional SQL, esperado holds the four outcomes of step 29,
    // notNull is the expected coluna string for COD_ROLET, and chave tells whether both the
    // primary key and the foreign key from OP_COBERTURA should exist.
    struct Caso {
        const char* rotulo;
        const char* ajuste;  // applied before the step
        std::vector<R> esperado;
        const char* notNull;
        bool chave;
    } casos[] = {
        // one alert names the rows; what waits for the refused part is left for a later run
        {"a roller without code", nullptr, {R::Roda, R::Alerta, R::Pula, R::Pula}, "COD_ROLETADEIRA,NULL", false},
        {"two rollers with the same code",
         "update op_roletadeira set cod_rolet = 1 where cod_rolet is null",
         {R::Pula, R::Roda, R::Alerta, R::Pula},
         "COD_ROLETADEIRA,NOT NULL",
         false},
        {"distinct codes",
         "update op_roletadeira set cod_rolet = 2 where desc_rolet = 'sem codigo'",
         {R::Pula, R::Pula, R::Roda, R::Roda},
         "COD_ROLETADEIRA,NOT NULL",
         true},
    };
    // Cases build on each other: the null code becomes a duplicate 1, then a distinct 2. Each
    // rerun skips what an earlier run already applied and retries what was refused.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        if (c.ajuste) db.execute(c.ajuste);
        // Alert lines present before this run, so the new alert's detail is at alerta0 + 1.
        const size_t alerta0 = alertLines(h);
        aplicaEConfere(h, 29, c.esperado);
        EXPECT_EQ(coluna(db, "OP_ROLETADEIRA", "COD_ROLET"), c.notNull);
        // "<no row>" is what restricao returns when the constraint does not exist.
        EXPECT_EQ(restricao(db, "PK_OP_ROLETADEIRA") != "<no row>", c.chave);
        EXPECT_EQ(restricao(db, "FK_OP_COBERTURA_OP_ROLETADEIRA") != "<no row>", c.chave);
        // The second statement alerts only in the first case (the null code), and its detail line
        // must mention NULL.
        if (c.esperado[1] == R::Alerta) {
            ASSERT_GT(alertLines(h), alerta0 + 1);
            EXPECT_NE((*h.conv.excecoes)[alerta0 + 1].find("NULL"), std::string::npos)
                << (*h.conv.excecoes)[alerta0 + 1];
        }
    }
    // Through all three runs no roller was deleted or renumbered by the steps; only the
    // adjustments changed the codes.
    EXPECT_EQ(linhasDe(db, "select cod_rolet from op_roletadeira order by cod_rolet"),
              (std::vector<std::string>{"1", "2"}));
}

// Step 30 recounts each autoclave's counter from its curing history, and then its trigger raises
// the counter on each closing.
TEST(Passos28a38, AutoclaveRecountAndClosingCounter) {
    testdb::Harness h("steps_30_autoclave");
    h.applyThrough(29);
    auto& db = h.db();
    semChavesEstrangeiras(db, {"OP_CADPNEU", "OP_VULCA", "OP_ENCAUTCLA", "OP_ENCAUTO_T", "OP_INIAUTO"});
    insereCarcaca(db, 1, 1, 1);
    insereCarcaca(db, 2, 1, 1);
    // Starting counters 7 and 3 are deliberately wrong, so the recount visibly replaces them.
    db.execute("insert into op_autoclave (cod_autoclave, desc_autoclave, numpasatual) values (1, 'A1', 7)");
    db.execute("insert into op_autoclave (cod_autoclave, desc_autoclave, numpasatual) values (2, 'A2', 3)");
    // History: tyre 1 cured and closed in autoclave 1; autoclave 2 has none.
    db.execute(
        "insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora, "
        "nome_usuario, encerrado) values (1, 1, 1, 1, 1, 1, '2020-01-01', '10:00', 'x', 'S')");
    db.execute(
        "insert into op_encautcla (cod_enc, cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora, "
        "nome_usuario) values (1, 1, 1, 1, 1, '2020-01-01', '12:00', 'x')");

    // The recount gives a notice and the trigger statement runs. Autoclave 1 has one closed curing
    // with a closing record, so it gets 1; autoclave 2 has no history, so it gets null.
    aplicaEConfere(h, 30, {R::Aviso, R::Roda});
    EXPECT_EQ(linhasDe(db, "select numpasatual from op_autoclave order by cod_autoclave"),
              (std::vector<std::string>{"1", "<null>"}))
        << "recounted from the history; no history gives null";
    // the notice names both counters the recount replaced
    EXPECT_TRUE(passos_check::contem(h.conv.excecoes->at(1), "1/7/1, 2/3/<nulo>")) << h.conv.excecoes->at(1);

    // A load in autoclave 1: start, open curing of tyre 2.
    db.execute(
        "insert into op_iniauto (cod_ini, cod_auto, data, hora, nome_usuario, cod_usuario) values "
        "(10, 1, '2020-02-01', '08:00', 'x', 1)");
    // An open curing (encerrado 'N') of tyre 2 in autoclave 1, under load 10.
    db.execute(
        "insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora, "
        "nome_usuario, encerrado) values (2, 2, 1, 1, 1, 1, '2020-02-01', '08:30', 'x', 'N')");

    // One closing inserted into op_encauto_t and the counters of autoclaves 1 and 2 expected right
    // after it.
    struct Fecho {
        int codEnct, autoclave;
        std::vector<std::string> contadores;  // autoclaves 1 and 2 afterwards
    } fechos[] = {{20, 1, {"2", "<null>"}}, {21, 2, {"2", "<null>"}}, {22, 1, {"3", "<null>"}}};
    for (const auto& f : fechos) {
        SCOPED_TRACE("closing " + std::to_string(f.codEnct) + " of autoclave " + std::to_string(f.autoclave));
        db.execute("insert into op_encauto_t (cod_enct, cod_auto, data, hora, nome_usuario, cod_usuario) values (" +
                   std::to_string(f.codEnct) + ", " + std::to_string(f.autoclave) + ", '2020-02-02', '09:00', 'y', 2)");
        EXPECT_EQ(linhasDe(db, "select numpasatual from op_autoclave order by cod_autoclave"), f.contadores);
    }
    // The baseline's actions of the closing are still there.
    EXPECT_EQ(valor(db, "select cod_ini from op_encauto_t where cod_enct = 20"), "10");
    EXPECT_EQ(valor(db, "select operacao from op_cadpneu where cod_pneu = 2"), "320");
    // Closing 20 recorded tyre 2's curing with the closing's user 2 and name 'y'.
    EXPECT_EQ(linhasDe(db,
                       "select cod_pneu, reprocesso, cod_auto, cod_usuario, trim(nome_usuario) from op_encautcla "
                       "where cod_enct = 20"),
              (std::vector<std::string>{"2|1|1|2|y"}));
    // Tyre 2's open curing was closed, so no curing is left open.
    EXPECT_EQ(valor(db, "select count(*) from op_vulca where encerrado <> 'S'"), "0");
}

// A database stored at version 30 runs 31 to 45: the security database is
// not written, and nothing fails.
TEST(Passos28a38, ConversionFromVersion30) {
    testdb::Harness h("steps_from_30");
    // The database holds steps up to 30, so steps 28 and 31 ran only here, never in the conversion
    // below.
    h.applyThrough(30);
    EXPECT_FALSE(h.conv.excecoes) << alertas(h);
    {
        auto seg = bancoSenhas(h);
        // If the conversion reran step 28, these rows would be moved back to the module; the check
        // after the run expects none moved.
        seg.execute("update UCTABRIGHTS set UCMODULE = 'outro'");
    }
    // The stored version is set to 30 so that executa starts from step 31.
    defineVersao(h.db(), 30);
    // Counts before the run, so the run's own alerts, questions and messages can be isolated.
    const size_t alerta0 = alertLines(h);
    const int perguntas0 = h.ui.fluxoPerguntas;
    const size_t mensagens0 = h.ui.mensagens.size();
    h.conv.mensagens.clear();  // a new run starts without the notice step 27 queued above

    // Runs steps 31 to 45 starting from the stored version.
    h.conv.executa();

    EXPECT_EQ(alertLines(h), alerta0) << alertas(h);
    {
        auto seg = bancoSenhas(h);
        EXPECT_EQ(valor(seg, "select count(*) from UCTABRIGHTS where UCMODULE <> 'outro'"), "0");
    }
    // A single step 31 message; none came from applyThrough(30).
    EXPECT_EQ(mensagens31(h), 1);
    EXPECT_EQ(h.ui.fluxoPerguntas, perguntas0);
    // The step 31 message is the only message the run adds, and no flow question was asked.
    EXPECT_EQ(h.ui.mensagens.size(), mensagens0 + 1);
    // A new attachment reads the state that the conversion left behind.
    auto db = h.attach();
    EXPECT_EQ(valor(db, "select ver_cv from op_param"), "45");
    // The nuclei, the REPROCESSO column of step 45 and the key of step 43 show that those steps
    // ran.
    EXPECT_EQ(valor(db, "select count(*) from nucleos where cod_nucleo in (10, 11, 12, 20, 21, 22)"), "6");
    EXPECT_EQ(colunas(db, "VW_CUSTO_MATERIAL_POR_ITEM").back(), "REPROCESSO");
    EXPECT_EQ(restricao(db, "PK_OP_MAPA_CARREGAMENTO"),
              "PRIMARY KEY OP_MAPA_CARREGAMENTO(CODIGO) index PK_OP_MAPA_CARREGAMENTO");
}

}  // namespace
