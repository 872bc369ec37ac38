#include "db/servicos.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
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

// Starts one action and reads its output to the end. The service reports a
// failure of the action itself through the status of the last query.
void executa(const Params& p, const std::function<void(IXpbBuilder*, ThrowStatusWrapper&)>& acao,
             const LinhaServico& linha) {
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
        acao(inicio, st);
        inicio->insertTag(&st, isc_spb_verbose);
        svc->start(&st, inicio->getBufferLength(&st), inicio->getBuffer(&st));
        inicio->dispose();

        const unsigned char pede[] = {isc_info_svc_line};
        std::vector<unsigned char> resp(16384);
        for (bool fim = false; !fim;) {
            svc->query(&st, 0, nullptr, sizeof pede, pede, static_cast<unsigned>(resp.size()), resp.data());
            const unsigned char* q = resp.data();
            if (*q != isc_info_svc_line) break;
            const auto n = static_cast<unsigned>(isc_portable_integer(q + 1, 2));
            if (n == 0) fim = true;
            else if (linha) linha(fromLatin1(std::string(reinterpret_cast<const char*>(q + 3), n)));
        }
        // The last line comes before the action's own thread has let go of
        // the database; detaching then crashes the embedded engine (measured
        // on restores). Wait until the service says it has stopped.
        const unsigned char rodando[] = {isc_info_svc_running};
        for (;;) {
            svc->query(&st, 0, nullptr, sizeof rodando, rodando, static_cast<unsigned>(resp.size()), resp.data());
            if (resp[0] != isc_info_svc_running || isc_portable_integer(resp.data() + 1, 4) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // In-process, the engine still tears the action down after that:
        // detaching at once crashed 3 restores in 5 (measured); half a second
        // was enough in every try.
        if (p.host.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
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

void backup(const Params& p, const std::string& arquivo, const LinhaServico& linha) {
    executa(
        p,
        [&](IXpbBuilder* b, ThrowStatusWrapper& st) {
            b->insertTag(&st, isc_action_svc_backup);
            b->insertString(&st, isc_spb_dbname, p.database.c_str());
            b->insertString(&st, isc_spb_bkp_file, arquivo.c_str());
        },
        linha);
}

void restore(const Params& p, const std::string& arquivo, const LinhaServico& linha) {
    executa(
        p,
        [&](IXpbBuilder* b, ThrowStatusWrapper& st) {
            b->insertTag(&st, isc_action_svc_restore);
            b->insertString(&st, isc_spb_bkp_file, arquivo.c_str());
            b->insertString(&st, isc_spb_dbname, p.database.c_str());
            b->insertInt(&st, isc_spb_options, isc_spb_res_create);
        },
        linha);
}

}  // namespace fb
