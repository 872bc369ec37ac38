#include "db/propriedades.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace Firebird;

namespace fb {

namespace {

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

[[noreturn]] void lanca(const FbException& e) {
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const ISC_STATUS* v = e.getStatus()->getErrors();
    std::vector<long> codes;
    for (const ISC_STATUS* p = v; p && *p != isc_arg_end; p += (*p == isc_arg_cstring) ? 3 : 2)
        if (p[0] == isc_arg_gds) codes.push_back(static_cast<long>(p[1]));
    throw Error(fromLatin1(buf), isc_sqlcode(v), std::move(codes));
}

// One properties action, waited for at most `limite` seconds: the action runs
// in the service's own thread and answers with no output lines.
void propriedade(const Params& p, const std::function<void(IXpbBuilder*, ThrowStatusWrapper&)>& acao) {
    constexpr auto kLimite = std::chrono::seconds(60);
    ThrowStatusWrapper st(master()->getStatus());
    IService* svc = nullptr;
    try {
        IUtil* util = master()->getUtilInterface();
        IXpbBuilder* spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&st, isc_spb_user_name, toLatin1(p.user).c_str());
        if (!p.password.empty()) spb->insertString(&st, isc_spb_password, toLatin1(p.password).c_str());
        spb->insertTag(&st, isc_spb_utf8_filename);
        IProvider* prov = master()->getDispatcher();
        const std::string nome = p.host.empty() ? "service_mgr" : p.host + ":service_mgr";
        svc = prov->attachServiceManager(&st, nome.c_str(), spb->getBufferLength(&st), spb->getBuffer(&st));
        spb->dispose();
        prov->release();

        IXpbBuilder* inicio = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        inicio->insertTag(&st, isc_action_svc_properties);
        inicio->insertString(&st, isc_spb_dbname, p.database.c_str());
        acao(inicio, st);
        svc->start(&st, inicio->getBufferLength(&st), inicio->getBuffer(&st));
        inicio->dispose();

        // The action's failure comes back through the status of a query.
        const unsigned char pede[] = {isc_info_svc_line};
        std::vector<unsigned char> resp(4096);
        const auto fim = std::chrono::steady_clock::now() + kLimite;
        for (;;) {
            svc->query(&st, 0, nullptr, sizeof pede, pede, static_cast<unsigned>(resp.size()), resp.data());
            if (resp[0] != isc_info_svc_line || isc_portable_integer(resp.data() + 1, 2) == 0) break;
            if (std::chrono::steady_clock::now() > fim) break;
        }
        const unsigned char rodando[] = {isc_info_svc_running};
        while (std::chrono::steady_clock::now() < fim) {
            svc->query(&st, 0, nullptr, sizeof rodando, rodando, static_cast<unsigned>(resp.size()), resp.data());
            if (resp[0] != isc_info_svc_running || isc_portable_integer(resp.data() + 1, 4) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        svc->detach(&st);
        svc = nullptr;
    } catch (const FbException& e) {
        if (svc) svc->release();
        st.dispose();
        lanca(e);
    }
    st.dispose();
}

}  // namespace

void desligaBanco(const Params& p) {
    propriedade(p, [](IXpbBuilder* b, ThrowStatusWrapper& st) {
        const unsigned char modo = isc_spb_prp_sm_full;  // a one-byte item
        b->insertBytes(&st, isc_spb_prp_shutdown_mode, &modo, 1);
        b->insertInt(&st, isc_spb_prp_force_shutdown, 0);
    });
}

void religaBanco(const Params& p) {
    propriedade(p, [](IXpbBuilder* b, ThrowStatusWrapper& st) {
        const unsigned char modo = isc_spb_prp_sm_normal;
        b->insertBytes(&st, isc_spb_prp_online_mode, &modo, 1);
    });
}

bool foraDeUso(const Error& e) { return e.has(isc_shutdown); }

}  // namespace fb
