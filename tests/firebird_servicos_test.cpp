// The bounded service call under backup and restore, used for other actions
// and ended on request.
#include <gtest/gtest.h>
#include <ibase.h>

#include <atomic>
#include <filesystem>

#include "db/servicos.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// An action without output (the database shut down, then brought back)
// ends, and takes effect, through the same call as backup and restore.
TEST(Servico, ActionWithoutOutputEndsAndTakesEffect) {
    const std::string db = testdb::pequeno("svcpropriedades", 44);
    const fb::Params p = testdb::serverParams(db);
    fb::AcaoServico desliga;
    desliga.acao = isc_action_svc_properties;
    desliga.texto(isc_spb_dbname, db)
        .byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full)
        .inteiro(isc_spb_prp_force_shutdown, 0);
    fb::executaServico(p, desliga);
    try {
        fb::Attachment::open(p);
        ADD_FAILURE() << "attached to a database that was shut down";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.has(isc_shutdown)) << e.what();
    }

    fb::AcaoServico liga;
    liga.acao = isc_action_svc_properties;
    liga.texto(isc_spb_dbname, db).byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    fb::executaServico(p, liga);
    EXPECT_EQ(fb::Attachment::open(p).query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "44");
}

// A stop asked for while an embedded backup runs (the action is then in this
// process) ends the call with ServicoInterrompido once the action has
// stopped: no attachment of it stays and the database takes the next backup.
TEST(Servico, StopRequestEndsAnEmbeddedBackup) {
    const std::string db = testdb::freshBaselineCopy("svcparar");  // opened embedded only
    fb::Params p = testdb::serverParams(db);
    p.host.clear();
    const std::string fbk = testdb::scratchDir() + "/svcparar.fbk";
    std::atomic<int> linhas{0};
    fb::EsperaServico e;
    e.parar = [&] { return linhas > 0; };
    EXPECT_THROW(fb::backup(
                     p, fbk, [&](const std::string&) { ++linhas; }, e),
                 fb::ServicoInterrompido);
    EXPECT_GT(linhas, 0);
    {
        auto a = fb::Attachment::open(p);
        EXPECT_EQ(a.query("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                          "AND MON$SYSTEM_FLAG = 0")
                      .first("N"),
                  "0");
    }
    // Without a stop the same backup is complete: it restores.
    std::error_code ec;
    fs::remove(fbk, ec);
    fb::backup(p, fbk);
    fb::Params volta = p;
    volta.database = testdb::scratchDir() + "/svcparar-volta.fdb";
    fb::restore(volta, fbk);
    EXPECT_NO_THROW(fb::Attachment::open(volta).dropDatabase());
}

}  // namespace
