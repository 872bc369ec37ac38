// The bounded service call under backup and restore, used for other actions
// and ended on request.
#include <gtest/gtest.h>
#include <ibase.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "db/servicos.h"
#include "tests/support/proxy_congelavel.h"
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

// A server that stops answering at the network level holds the client
// library's call for ever: the call cuts its connection at the silence limit,
// or soon after a stop was asked for, and says so. The server is reached
// through a relay that stops relaying before the attach is answered or in
// the middle of the backup's output.
TEST(Servico, ServerThatStopsAnsweringIsCutOff) {
    const std::string db = testdb::freshBaselineCopy("svcmudo");
    struct Caso {
        const char* nome;
        size_t ate;  // bytes the server gets to send
        bool pedeParada;
        bool interrompido;  // else ServicoSemResposta
    };
    const Caso casos[] = {
        {"frozen before the attach is answered", 0, false, false},
        {"frozen in the middle of the output", 20000, false, false},
        {"frozen, then a stop is asked for", 20000, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::ProxyCongelavel proxy(c.ate);
        fb::Params p = testdb::serverParams(db);
        p.host = proxy.host();
        fb::EsperaServico e;
        e.silencio = std::chrono::seconds(c.pedeParada ? 180 : 2);
        if (c.pedeParada) e.parar = [&] { return proxy.congelado(); };
        std::atomic<int> linhas{0};
        const std::string fbk = testdb::scratchDir() + "/svcmudo-" + std::to_string(c.ate) + ".fbk";
        auto fim = std::async(std::launch::async, [&]() -> std::string {
            try {
                fb::backup(
                    p, fbk, [&](const std::string&) { ++linhas; }, e);
                return "completed";
            } catch (const fb::ServicoInterrompido&) {
                return "interrompido";
            } catch (const fb::ServicoSemResposta& x) {
                return std::string("sem resposta: ") + x.what();
            } catch (const std::exception& x) {
                return std::string("other error: ") + x.what();
            }
        });
        if (fim.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            // the call is stuck in the library: nothing can end it but the process
            std::fprintf(stderr, "%s: the service call never returned\n", c.nome);
            std::_Exit(1);
        }
        const std::string r = fim.get();
        EXPECT_TRUE(proxy.congelado());
        if (c.interrompido) {
            EXPECT_EQ(r, "interrompido");
        } else {
            EXPECT_EQ(r.rfind("sem resposta: ", 0), 0u) << r;
            EXPECT_NE(r.find("2 s sem responder; a conexão com o servidor foi cortada"), std::string::npos) << r;
        }
        if (c.ate > 0) {
            EXPECT_GT(linhas, 0);
        }
    }
}

}  // namespace
