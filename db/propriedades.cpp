// The shutdown state of a database and the way back to normal use, through the service manager.
#include "db/propriedades.h"

#include <ibase.h>

#include "db/servicos.h"

namespace fb {

namespace {

// A properties action of p.database; it answers with no output, within the
// service layer's limits.
void propriedade(const Params& p, AcaoServico& a) {
    a.acao = isc_action_svc_properties;
    executaServico(p, a);
}

}  // namespace

void desligaBanco(const Params& p) {
    AcaoServico a;
    a.texto(isc_spb_dbname, p.database)
        .byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_full)
        .inteiro(isc_spb_prp_force_shutdown, 0);
    propriedade(p, a);
}

void religaBanco(const Params& p) {
    AcaoServico a;
    a.texto(isc_spb_dbname, p.database).byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    propriedade(p, a);
}

bool foraDeUso(const Error& e) { return e.has(isc_shutdown); }

}  // namespace fb
