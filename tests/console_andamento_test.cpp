// A statement that runs long on the console: the run reports the step, its
// time and the rows as it goes, and the run log keeps the step's time. The
// statement is made long by a lock another connection holds on its row.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/harness.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace {

int conta(const std::string& texto, const std::regex& linha) {
    int n = 0;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) n += std::regex_match(l, linha);
    return n;
}

bool temControle(const std::string& t) {
    for (unsigned char c : t)
        if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    return false;
}

TEST(ConsoleAndamento, AStatementWaitingForARowIsReportedUntilItEnds) {
    testdb::Harness h("andamento");
    testdb::LinhaPresa presa(h);  // step 23 waits for the row

    testdb::Fundo p(h.dir, {"--console", "--dir", h.dir, "--fluxo", "0", "--forcar"});
    const std::regex linha(R"(passo 23 em andamento há \d+ s: 0 de 1 linha de OP_PARAM \(0%\))");
    // Released once the run has said twice how far it is (it waits at most ESPERA_BLOQUEIO, 30 s).
    for (int i = 0; i < 300 && conta(p.saida(), linha) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    presa.segura.commit();
    const int status = p.espera();
    const std::string saida = p.saida();
    EXPECT_EQ(status, 0) << saida << p.erros();
    EXPECT_GE(conta(saida, linha), 2) << saida;
    EXPECT_FALSE(temControle(saida)) << "stdout is a file";
    // The step still ends, is logged with its time, and the reports came before it.
    const size_t ultimo = saida.rfind("passo 23 em andamento");
    const size_t aplicado = saida.find("] passo 23 aplicado em ");
    ASSERT_NE(aplicado, std::string::npos) << saida;
    EXPECT_LT(ultimo, aplicado);
    std::ifstream lg(h.dir + "ToRv.log");
    const std::string log((std::istreambuf_iterator<char>(lg)), {});
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(passo 23 aplicado em \d+\.\d\d s)"))) << log;
    EXPECT_EQ(h.attach().query("SELECT FLUXO_MULTIPLO FROM OP_PARAM").first("FLUXO_MULTIPLO"),
              std::optional<std::string>("N"));
}

}  // namespace
