// A request to end that a process forgets (it goes on after the run it
// stopped) leaves the connections of what comes next alone: the time limit
// after which a run's connections are cut belongs to that request only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/execucao/interrupcao.h"
#include "tests/support/testdb.h"

namespace {

TEST(Interrupcao, AForgottenRequestNeverCutsTheConnectionsOfWhatComesNext) {
    // The watcher has acted on the signal once the front end is told.
    std::atomic<bool> avisado{false};
    engine::instalaInterrupcao([&] { avisado = true; });
    ::raise(SIGTERM);
    for (int i = 0; i < 500 && !avisado; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    engine::instalaInterrupcao({});
    ASSERT_TRUE(avisado);
    ASSERT_TRUE(engine::interrupcaoPedida());
    engine::esqueceInterrupcao();
    fb::Attachment db = testdb::openFreshBaseline("interrupcao_esquecida");
    // Past the limit of the forgotten request (30 s): the connection still answers.
    std::this_thread::sleep_for(std::chrono::seconds(33));
    EXPECT_FALSE(engine::interrupcaoPedida());
    EXPECT_EQ(db.query("SELECT COUNT(*) AS N FROM OP_PARAM").first("N"), std::optional<std::string>("1"));
}

}  // namespace
