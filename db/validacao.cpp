// The engine's online validation of a database's pages.
#include "db/validacao.h"

#include <ibase.h>

namespace fb {

namespace {

// "Error: Data page 228 {sequence 0}, line 0 is bad" and the relation's
// "Relation 128 (T) : 1 ERRORS found" (measured on Firebird 3.0.11).
bool relataErro(const std::string& l) {
    return l.find("Error:") != std::string::npos || l.find("ERRORS found") != std::string::npos;
}

}  // namespace

Validacao valida(const Params& p, const EsperaServico& espera, std::optional<unsigned> esperaTrava) {
    AcaoServico a;
    a.acao = isc_action_svc_validate;
    a.texto(isc_spb_dbname, p.database);
    if (esperaTrava) a.inteiro(isc_spb_val_lock_timeout, *esperaTrava);
    Validacao v;
    executaServico(
        p, a,
        [&](const std::string& l) {
            v.relatorio.push_back(l);
            if (relataErro(l)) v.erros.push_back(l);
        },
        espera);
    return v;
}

}  // namespace fb
