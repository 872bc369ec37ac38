// Runs that meet a lock held by another connection, and the setting that
// bounds the wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/harness.h"
#include "tests/support/testdb.h"

namespace {

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

void esperaBloqueio(testdb::Harness& h, const std::string& valor) {
    std::ofstream(h.dir + "ToRv.ini", std::ios::app) << "ESPERA_BLOQUEIO=" << valor << "\n";
}

// A host client keeps an update of OP_PARAM uncommitted: the statement of
// step 3 that updates it gives up as an alert with the server's message, the
// status said what the run was waiting for, and the version write that
// follows stops the run without storing anything. Once the client lets go,
// the next run completes.
TEST(LockWait, HeldRowOfOpParamBecomesAnAlertAndStopsTheVersionWrite) {
    testdb::Harness h("bloqueio");
    h.noProprioBanco();  // on a copy nobody else holds a lock
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 2");
    esperaBloqueio(h, "2");
    auto cliente = h.attach();
    fb::Transaction t = cliente.begin();
    t.execute("UPDATE OP_PARAM SET IMPR_AUT_RASPA = IMPR_AUT_RASPA");

    try {
        h.conv.btnExecClick();
        ADD_FAILURE() << "the run went past a version it could not store";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(contem(e.what(), "A versão 3 não foi gravada")) << e.what();
    }
    const auto& st = h.ui.statuses;
    std::string todos;
    for (const auto& s : st) todos += s + "\n";
    if (h.conv.excecoes)
        for (const auto& l : *h.conv.excecoes) todos += l + "\n";
    EXPECT_NE(std::find(st.begin(), st.end(), "Aguardando bloqueio de outra conexão…"), st.end()) << todos;
    EXPECT_EQ(std::find(st.begin(), st.end(), "Concluído!"), st.end());
    ASSERT_TRUE(h.conv.excecoes.has_value());
    const auto& a = *h.conv.excecoes;
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0], "Ver. Atualizada: 3");
    EXPECT_TRUE(contem(a[1], "lock") || contem(a[1], "conflict")) << a[1];
    EXPECT_TRUE(h.ui.alertasVisiveis);
    t.rollback();
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "2");

    h.ui.statuses.clear();
    h.conv.btnExecClick();
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    EXPECT_EQ(std::count(h.ui.statuses.begin(), h.ui.statuses.end(), "Aguardando bloqueio de outra conexão…"), 0);
}

// A lock released while the run waits: the statement goes through, no alert.
TEST(LockWait, LockReleasedWithinTheLimitIsNoAlert) {
    testdb::Harness h("bloqueio_solto");
    h.noProprioBanco();
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 44");
    esperaBloqueio(h, "30");
    auto cliente = h.attach();
    fb::Transaction t = cliente.begin();
    t.execute("UPDATE OP_PARAM SET IMPR_AUT_RASPA = IMPR_AUT_RASPA");
    // let go once the run has said it waits
    h.ui.aoStatus = [&](const std::string& s) {
        if (s == "Aguardando bloqueio de outra conexão…" && t.active()) t.commit();
    };
    h.conv.btnExecClick();
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
    EXPECT_FALSE(t.active());
    // (a baseline stored at 44 lacks what step 45 alters: those alerts are not the lock's)
    if (h.conv.excecoes) {
        for (const auto& l : *h.conv.excecoes) {
            EXPECT_FALSE(contem(l, "lock") || contem(l, "conflict") || contem(l, "não foi gravada")) << l;
        }
    }
    EXPECT_NE(std::find(h.ui.statuses.begin(), h.ui.statuses.end(), "Aguardando bloqueio de outra conexão…"),
              h.ui.statuses.end());
}

TEST(LockWait, SettingIsReadAndCheckedWithTheOthers) {
    struct Caso {
        const char* valor;
        int esperado;  // -1: refused
    };
    for (const Caso c : {Caso{nullptr, 30}, Caso{"0", 0}, Caso{"7", 7}, Caso{"dez", -1}, Caso{"-1", -1}}) {
        SCOPED_TRACE(c.valor ? c.valor : "absent");
        testdb::Harness h("espera_cfg", false);
        if (c.valor) esperaBloqueio(h, c.valor);
        if (c.esperado < 0) {
            try {
                h.conv.leINI();
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_TRUE(contem(e.what(), "ESPERA_BLOQUEIO")) << e.what();
            }
            continue;
        }
        h.conv.leINI();
        EXPECT_EQ(h.dm.credenciais.esperaBloqueio, c.esperado);
        EXPECT_EQ(h.dm.params("x").lockTimeout, c.esperado);
    }
}

}  // namespace
