// Who else is attached, from the monitoring tables.
#include "engine/verificacoes/outras_conexoes.h"

#include "engine/execucao/execucao_unica.h"

namespace engine {

std::vector<ConexaoAtiva> outrasConexoes(fb::Attachment& db, bool semExecucoes) {
    // CURRENT_CONNECTION drops this query's own attachment, and MON$SYSTEM_FLAG = 0 drops the
    // engine's system attachments.
    const fb::Result r = db.query(
        "SELECT MON$ATTACHMENT_ID AS ID, TRIM(MON$USER) AS USUARIO, MON$REMOTE_ADDRESS AS ENDERECO, "
        "MON$REMOTE_PROCESS AS PROGRAMA FROM MON$ATTACHMENTS "
        "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0 ORDER BY MON$ATTACHMENT_ID");
    std::vector<ConexaoAtiva> out;
    // An attachment whose remote process equals this run's mark belongs to this run, so it is
    // skipped even when semExecucoes is false.
    const std::string propria = ExecucaoUnica::marcaDestaExecucao();
    for (const auto& row : r.rows) {
        const std::string programa = row[3].value_or("");
        if (programa == propria) continue;
        if (semExecucoes && ExecucaoUnica::ehMarca(programa)) continue;
        ConexaoAtiva c;
        // A null id reads as 0.
        c.id = std::stoll(row[0].value_or("0"));
        c.usuario = row[1].value_or("");
        c.endereco = row[2].value_or("");
        c.programa = row[3].value_or("");
        out.push_back(std::move(c));
    }
    return out;
}

std::string descreve(const ConexaoAtiva& c) {
    // A missing user shows as "?", so the text always starts with a user. Address and program are
    // added only when present.
    std::string t = "usuário " + (c.usuario.empty() ? std::string("?") : c.usuario);
    if (!c.endereco.empty()) t += ", de " + c.endereco;
    if (!c.programa.empty()) t += ", programa " + c.programa;
    return t;
}

}  // namespace engine
