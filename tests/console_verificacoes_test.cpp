// The work before the first step on a database where it takes long: the
// console says what it checks while it goes, and a signal ends the run within
// moments with the database as it was. The rows: one tyre with thousands of
// curing records and of autoclave closings, so that the recount of the
// autoclaves' passes listed before the run (step 30) joins millions of rows.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRegistros = 5000;  // curing records and closings of the one tyre

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

void historicoLongo(fb::Attachment& db) {
    live::fill(db);
    db.execute(
        "UPDATE OR INSERT INTO OP_AUTOCLAVE (COD_AUTOCLAVE, DESC_AUTOCLAVE, NUMPASINI, NUMPASATUAL)"
        " VALUES (1, 'AUTOCLAVE', 0, 0) MATCHING (COD_AUTOCLAVE)");
    db.execute("execute block as declare i integer = 1; begin while (i <= " + std::to_string(kRegistros) +
               ") do begin"
               " insert into op_vulca (cod_vulca, cod_pneu, reprocesso, cod_auto, num_ordem, cod_usuario, data, hora,"
               " nome_usuario, encerrado) values (1000 + :i, 1, 1, 1, :i, 1, date '2026-01-03', time '12:00', 'T',"
               " 'S');"
               " insert into op_encautcla (cod_enc, cod_pneu, reprocesso, cod_auto, cod_usuario, data, hora,"
               " nome_usuario) values (1000 + :i, 1, 1, 1, 1, date '2026-01-03', time '13:00', 'T');"
               " i = i + 1; end end");
}

struct Estado {
    std::string catalogo, valores, historico;
    bool operator==(const Estado&) const = default;
};

Estado estado(const testdb::Harness& h) {
    auto db = h.attach();
    const auto n = db.query(
        "SELECT (SELECT COUNT(*) FROM OP_VULCA) || '/' || (SELECT COUNT(*) FROM OP_ENCAUTCLA) || "
        "'/' || (SELECT LIST(NUMPASATUAL) FROM OP_AUTOCLAVE) FROM RDB$DATABASE");
    std::string param;
    for (const auto& r : db.query("SELECT * FROM OP_PARAM").rows)
        for (const auto& v : r) param += v.value_or("<nulo>") + "|";
    return {live::catalogue(db), param, n.rows.at(0).at(0).value_or("")};
}

TEST(LongChecks, ReportedAndEndedBySignalWithTheDatabaseUnchanged) {
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sinal));
        testdb::Harness h("verificacoes_" + std::to_string(sinal));
        {
            auto db = h.attach();
            historicoLongo(db);
        }
        const Estado antes = estado(h);
        testdb::Fundo p(h.dir, {"--console", "--dir", h.dir, "--fluxo", "0"});
        // Said while it checks, naming what.
        ASSERT_TRUE(p.esperaSaida("verificações antes do primeiro passo em andamento há")) << p.saida() << p.erros();
        EXPECT_TRUE(contem(p.saida(), "em OP_AUTOCLAVE")) << p.saida();
        ::kill(p.pid, sinal);
        const auto fim = p.esperaPor(20);
        ASSERT_TRUE(fim.has_value()) << "still running 20 s after the signal:\n" << p.saida();
        EXPECT_EQ(*fim, 1) << p.saida() << p.erros();
        const std::string saida = p.saida();
        EXPECT_TRUE(contem(saida, "Conversão interrompida no passo 0.")) << saida;
        EXPECT_FALSE(contem(saida, "[1/")) << saida;
        EXPECT_TRUE(antes == estado(h));
        for (const auto& e : fs::directory_iterator(h.dir))
            EXPECT_EQ(e.path().string().find(".cvtorv-"), std::string::npos) << e.path();
    }
}

}  // namespace
