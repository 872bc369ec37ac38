// The stored schema version: OP_PARAM.VER_CV.
#include "engine/conversao.h"

namespace engine {

int Conversao::getVerTORV() {
    const fb::Result r = dm_.conPrincipal.query("SELECT * FROM OP_PARAM");
    const auto v = r.first("VER_CV");
    if (!v || v->empty()) return 0;
    return std::stoi(*v);
}

void Conversao::gravaVerCVtorv() {
    dm_.fechaPrincipal();
    dm_.abrePrincipal();
    // Only VER_CV of the first row delivered changes. A refused write is
    // reported as an alert: the run still ends, and the next one repeats the
    // steps above the old version.
    try {
        fb::Transaction t = dm_.conPrincipal.begin();
        const fb::Result r = t.query(
            "SELECT FIRST 1 RDB$DB_KEY AS CHAVE FROM OP_PARAM");
        if (r.rows.empty()) {
            t.rollback();
            alerta("OP_PARAM não tem linha: a versão " + std::to_string(steps::kUltimaVersao) +
                   " não foi gravada.");
        } else {
            t.execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(steps::kUltimaVersao) +
                      " WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM OP_PARAM)");
            t.commit();
        }
    } catch (const fb::Error& e) {
        alerta(e.what());
    }
    progresso(100);
}

}  // namespace engine
