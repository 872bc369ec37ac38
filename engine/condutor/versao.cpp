// The stored schema version: OP_PARAM.VER_CV.
#include "engine/condutor/conversao.h"

#include <stdexcept>

#include "engine/execucao/interrupcao.h"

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
        // Runs on another thread: the alert is written back here.
        bool semLinha = false;
        comEspera(dm_.conPrincipal, [&] {
            fb::Transaction t = dm_.conPrincipal.begin();
            const fb::Result r = t.query("SELECT FIRST 1 RDB$DB_KEY AS CHAVE FROM OP_PARAM");
            semLinha = r.rows.empty();
            if (semLinha) {
                t.rollback();
            } else {
                t.execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(steps::kUltimaVersao) +
                          " WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM OP_PARAM)");
                t.commit();
            }
        });
        if (semLinha)
            alerta("OP_PARAM não tem linha: a versão " + std::to_string(steps::kUltimaVersao) + " não foi gravada.");
    } catch (const fb::Error& e) {
        verificaInterrupcao();
        // Another connection kept the row locked past the limit: the run has
        // not ended, and must not say so.
        if (e.lockWait())
            throw std::runtime_error("A versão " + std::to_string(steps::kUltimaVersao) +
                                     " não foi gravada: " + e.what());
        alerta(e.what());
    }
    progresso(100);
}

void Conversao::gravaVerPasso(int n) {
    const fb::Result c = dm_.conPrincipal.query(
        "SELECT 1 AS EXISTE FROM RDB$RELATION_FIELDS "
        "WHERE RDB$RELATION_NAME = 'OP_PARAM' AND RDB$FIELD_NAME = 'VER_CV'");
    if (c.rows.empty()) return;
    try {
        comEspera(dm_.conPrincipal, [&] {
            dm_.conPrincipal.execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(n) +
                                     " WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM OP_PARAM)");
        });
    } catch (const fb::Error& e) {
        verificaInterrupcao();
        throw std::runtime_error("A versão " + std::to_string(n) + " não foi gravada: " + e.what());
    }
}

}  // namespace engine
