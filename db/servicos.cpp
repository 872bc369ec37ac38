// Backup and restore through the service manager, bounded and stoppable.
#include "db/servicos.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "db/guarda_rede.h"
#include "db/trava_presa.h"

using namespace Firebird;
using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace fb {

namespace {

// Quiet this long, a service has the lock folder looked at (then as often).
constexpr auto kOlhaTravas = 5s;
// Quiet this long after it was ended on a request to stop, an embedded action
// is given up (a backup ended this way stops within a second).
constexpr auto kAteParar = 10s;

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
    Error erro(fromLatin1(buf), isc_sqlcode(v), std::move(codes));
    guardaNumeros(erro, v);
    throw erro;
}

// The size of a file of this machine; nullopt when it cannot be seen.
std::optional<long long> tamanho(const std::string& arquivo) {
    struct stat st {};
    if (arquivo.empty() || ::stat(arquivo.c_str(), &st) != 0) return std::nullopt;
    return static_cast<long long>(st.st_size);
}

// What one query told: a line (possibly empty), whether the service said it
// had nothing yet, and whether it is still running.
struct Resposta {
    std::string linha;
    bool temLinha = false;
    bool semDados = false;  // isc_info_data_not_ready or isc_info_svc_timeout
    bool rodando = false;
};

Resposta le(const std::vector<unsigned char>& resp) {
    Resposta r;
    const unsigned char* q = resp.data();
    const unsigned char* fim = resp.data() + resp.size();
    while (q < fim && *q != isc_info_end) {
        const unsigned char tag = *q++;
        if (tag == isc_info_svc_line) {
            const auto n = static_cast<unsigned>(isc_portable_integer(q, 2));
            r.temLinha = true;
            r.linha.assign(reinterpret_cast<const char*>(q + 2), n);
            q += 2 + n;
        } else if (tag == isc_info_svc_running) {
            r.rodando = isc_portable_integer(q, 4) != 0;
            q += 4;
        } else if (tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
            r.semDados = true;
        } else if (tag == isc_info_truncated) {
            // the line did not fit: what came is delivered, the rest follows
        } else {
            break;
        }
    }
    return r;
}

void poe(IXpbBuilder* b, ThrowStatusWrapper& st, const AcaoServico::Parametro& p) {
    using Tipo = AcaoServico::Parametro::Tipo;
    switch (p.tipo) {
        case Tipo::Texto: b->insertString(&st, p.tag, p.texto.c_str()); break;
        case Tipo::Inteiro: b->insertInt(&st, p.tag, static_cast<int>(p.valor)); break;
        case Tipo::Byte: {
            const unsigned char v = static_cast<unsigned char>(p.valor);
            b->insertBytes(&st, p.tag, &v, 1);
            break;
        }
        case Tipo::Marca: b->insertTag(&st, p.tag); break;
    }
}

// Ends a running action of the embedded engine by deleting its attachment to
// the database it names: the one no client opened (no process name) under
// this user.
bool derruba(const Params& p, const AcaoServico& a) {
    for (const auto& par : a.parametros) {
        if (par.tag != isc_spb_dbname) continue;
        try {
            Params q = p;
            q.database = par.texto;
            Attachment::open(q).execute(
                "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 "
                "AND MON$REMOTE_PROTOCOL IS NULL AND MON$REMOTE_PROCESS IS NULL AND MON$USER = CURRENT_USER");
            return true;
        } catch (const Error&) {
            return false;
        }
    }
    return false;
}

}  // namespace

AcaoServico& AcaoServico::texto(unsigned char tag, const std::string& valor) {
    parametros.push_back({Parametro::Tipo::Texto, tag, valor, 0});
    return *this;
}
AcaoServico& AcaoServico::inteiro(unsigned char tag, unsigned valor) {
    parametros.push_back({Parametro::Tipo::Inteiro, tag, {}, valor});
    return *this;
}
AcaoServico& AcaoServico::byte(unsigned char tag, unsigned char valor) {
    parametros.push_back({Parametro::Tipo::Byte, tag, {}, valor});
    return *this;
}
AcaoServico& AcaoServico::marca(unsigned char tag) {
    parametros.push_back({Parametro::Tipo::Marca, tag, {}, 0});
    return *this;
}

ServicoSemResposta::ServicoSemResposta(const std::string& mensagem, std::chrono::seconds s)
    : Error(mensagem), esperou(s) {}

ServicoInterrompido::ServicoInterrompido() : Error("O serviço do Firebird foi interrompido a pedido.") {}

// The output is read to its real end: an empty line is the end only when the
// service does not add that it has nothing yet. Stopping at the first empty
// line left the action blocked on its full output buffer while this side
// waited for it to stop (seen under load, about 1 backup in 120).
void executaServico(const Params& p, const AcaoServico& a, const LinhaServico& linha, const EsperaServico& espera) {
    exigeFirebirdLivre(p.host);
    ThrowStatusWrapper st(master()->getStatus());
    IService* svc = nullptr;
    // Through a server, a call that does not come back within the silence
    // limit (or soon after the run was asked to end) has its connection cut.
    std::optional<GuardaDeRede> guarda;
    if (!p.host.empty()) guarda.emplace(espera.silencio, espera.parar);
    const auto vivo = [&] {
        if (guarda) guarda->vivo();
    };
    // Leaves the action behind without waiting for anything more from it.
    const auto larga = [&] {
        if (!svc) return;
        try {
            svc->detach(&st);
        } catch (const FbException&) {
            svc->release();
        }
        svc = nullptr;
    };
    const unsigned char rodando[] = {isc_info_svc_running};
    std::vector<unsigned char> resp(16384);
    // Once the action has ended (done or failed): waits, within the limit,
    // until the service says it has stopped, then detaches.
    const auto fecha = [&] {
        const auto limite = Relogio::now() + espera.parada;
        try {
            for (;;) {
                svc->query(&st, 0, nullptr, sizeof rodando, rodando, static_cast<unsigned>(resp.size()), resp.data());
                vivo();
                if (resp[0] != isc_info_svc_running || isc_portable_integer(resp.data() + 1, 4) == 0) break;
                if (Relogio::now() > limite) {
                    larga();
                    throw ServicoSemResposta("o serviço do Firebird terminou a saída mas não parou em " +
                                                 std::to_string(espera.parada.count()) + " s",
                                             espera.parada);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const FbException&) {
            // the service has gone already
        }
        // In-process, the engine still tears the action down after that:
        // detaching at once crashed 3 restores in 5 (measured); half a second
        // was enough in every try.
        if (p.host.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        larga();
    };
    bool interrompida = false;
    try {
        IUtil* util = master()->getUtilInterface();
        IXpbBuilder* spb = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&st, isc_spb_user_name, toLatin1(p.user).c_str());
        if (!p.password.empty()) spb->insertString(&st, isc_spb_password, toLatin1(p.password).c_str());
        spb->insertTag(&st, isc_spb_utf8_filename);
        if (!p.provedor.empty()) spb->insertString(&st, isc_spb_config, configDoProvedor(p).c_str());
        IProvider* prov = master()->getDispatcher();
        const std::string nome = p.host.empty() ? "service_mgr" : p.host + ":service_mgr";
        chamadaVigiada(
            [&] {
                svc = prov->attachServiceManager(&st, nome.c_str(), spb->getBufferLength(&st), spb->getBuffer(&st));
            },
            p.host);
        vivo();
        spb->dispose();
        prov->release();

        IXpbBuilder* inicio = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        inicio->insertTag(&st, a.acao);
        for (const auto& par : a.parametros) poe(inicio, st, par);
        if (a.verboso) inicio->insertTag(&st, isc_spb_verbose);
        chamadaVigiada([&] { svc->start(&st, inicio->getBufferLength(&st), inicio->getBuffer(&st)); }, p.host);
        vivo();
        inicio->dispose();

        // Each query returns within a second even when the service has
        // nothing to say, so `parar` and the limits are looked at in time.
        const unsigned char envia[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        const unsigned char pede[] = {isc_info_svc_line, isc_info_svc_running};
        auto sinal = Relogio::now();
        auto silencio = espera.silencio;
        bool naSaidaFinal = false;  // the output has ended, the action not yet
        Relogio::time_point fimDaSaida{};
        auto visto = tamanho(espera.arquivo);
        const bool local = pelaPastaDeTravas(p.host);
        Relogio::time_point olhouTravas{}, derrubou{};
        for (;;) {
            if (!interrompida && espera.parar && espera.parar()) {
                // A server finishes the action on its own once this side has
                // gone. In this process the action is ended through its
                // database, then followed to its end as any failure: an
                // embedded action left running was seen to lock the engine up
                // when the run then closed its connections.
                if (!p.host.empty() || !derruba(p, a)) {
                    larga();
                    throw ServicoInterrompido();
                }
                interrompida = true;
                sinal = derrubou = Relogio::now();
                silencio = std::min<std::chrono::seconds>(espera.parada, kAteParar);
            } else if (interrompida && Relogio::now() - derrubou > std::chrono::milliseconds(500)) {
                // A signal that came while the action was starting found no
                // attachment of it to end yet: it is ended as soon as it has one.
                derruba(p, a);
                derrubou = Relogio::now();
            }
            svc->query(&st, sizeof envia, envia, sizeof pede, pede, static_cast<unsigned>(resp.size()), resp.data());
            vivo();
            const Resposta r = le(resp);
            const auto agora = Relogio::now();
            if (!r.linha.empty()) {
                if (linha) linha(fromLatin1(r.linha));
                sinal = agora;
                naSaidaFinal = false;
                continue;
            }
            if (const auto t = tamanho(espera.arquivo); t != visto) {
                visto = t;
                sinal = agora;
            }
            if (r.semDados || !r.temLinha) {
                // A service that stays quiet may be waiting on a mutex of the
                // lock folder that a dead process left held: it would never speak again.
                if (agora - sinal > kOlhaTravas && agora - olhouTravas > kOlhaTravas && local) {
                    olhouTravas = agora;
                    if (auto t = procuraTravaPresa()) abandonaPorTrava(std::move(*t));
                }
                if (agora - sinal > silencio) {
                    larga();
                    throw ServicoSemResposta(
                        "o serviço do Firebird ficou " + std::to_string(silencio.count()) + " s sem responder",
                        silencio);
                }
                continue;
            }
            // The output is at its end; the action's thread still has to let
            // go of the database.
            if (!r.rodando) break;
            if (!naSaidaFinal) {
                naSaidaFinal = true;
                fimDaSaida = agora;
            }
            if (agora - fimDaSaida > espera.parada) {
                larga();
                throw ServicoSemResposta("o serviço do Firebird terminou a saída mas não parou em " +
                                             std::to_string(espera.parada.count()) + " s",
                                         espera.parada);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        fecha();
    } catch (const FbException& e) {
        // The action failed (or was ended): its error is the service's last word.
        if (svc) fecha();
        if (guarda && guarda->cortou()) {
            // The library returned because its connection was cut.
            st.dispose();
            if (guarda->porParar()) throw ServicoInterrompido();
            throw ServicoSemResposta("o serviço do Firebird ficou " + std::to_string(espera.silencio.count()) +
                                         " s sem responder; a conexão com o servidor foi cortada",
                                     espera.silencio);
        }
        if (interrompida) {
            st.dispose();
            throw ServicoInterrompido();
        }
        st.dispose();
        lanca(e);
    } catch (const FirebirdTravado&) {
        throw;  // the status stays with the call left waiting
    } catch (...) {
        st.dispose();
        throw;
    }
    st.dispose();
    if (interrompida) throw ServicoInterrompido();
}

void backup(const Params& p, const std::string& arquivo, const LinhaServico& linha, const EsperaServico& espera) {
    AcaoServico a;
    a.acao = isc_action_svc_backup;
    a.verboso = true;
    a.texto(isc_spb_dbname, p.database).texto(isc_spb_bkp_file, arquivo);
    executaServico(p, a, linha, espera);
}

void restore(const Params& p, const std::string& arquivo, const LinhaServico& linha, const EsperaServico& espera) {
    AcaoServico a;
    a.acao = isc_action_svc_restore;
    a.verboso = true;
    a.texto(isc_spb_bkp_file, arquivo).texto(isc_spb_dbname, p.database).inteiro(isc_spb_options, isc_spb_res_create);
    executaServico(p, a, linha, espera);
}

}  // namespace fb
