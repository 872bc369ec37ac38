/*
 * Decides whether a backup comes before the run, names its file and writes it through the database
 * server's backup service. copiaAntes queries the main connection for the count of user tables
 * (system tables and views left out), so that connection must already be attached; the backup's
 * progress lines then move the bar and keep events processed. A backup failure becomes an
 * ErroExecucao that names the file.
 */
#include "engine/copia.h"

#include <ini.h>
#include <strings.h>

#include <ctime>

#include "db/servicos.h"
#include "engine/erro_execucao.h"

namespace engine {

namespace {
// Only COPIA under [DATABASE] changes the flag, with both names matched regardless of case; any
// value other than exactly "0" (even "no" or an empty one) leaves it on, and returning 1 lets the
// parse go on.
int iniCopia(void* user, const char* section, const char* name, const char* value) {
    if (strcasecmp(section, "DATABASE") == 0 && strcasecmp(name, "COPIA") == 0)
        *static_cast<bool*>(user) = std::string(value) != "0";
    return 1;
}
}  // namespace

bool copiaLigada(const std::string& dirExe) {
    bool liga = true;
    // When ToRv.ini cannot be opened or has no such key, the callback never sets the flag and the
    // copy stays on.
    ini_parse((dirExe + "ToRv.ini").c_str(), iniCopia, &liga);
    return liga;
}

std::string nomeCopia(const std::string& database, int versao) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char quando[32];
    std::strftime(quando, sizeof quando, "%Y%m%d-%H%M%S", &tm);
    return database + ".v" + std::to_string(versao) + "." + quando + ".fbk";
}

std::string copiaAntes(DataModule1& dm, RunUi& ui, const std::string& database, int versao) {
    ui.status("Copiando BD!");
    ui.processEvents();
    // The bar counts the tables whose data gbak has written.
    const auto tabelas =
        dm.conPrincipal.query("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
    // A NULL count becomes 0, so the bar's maximum is 0.
    ui.progressMax(std::stod(tabelas.rows.at(0).at(0).value_or("0")));
    ui.progressPos(0);
    double feitas = 0;
    const std::string arquivo = nomeCopia(database, versao);
    try {
        fb::backup(dm.params(database), arquivo, [&](const std::string& linha) {
            // Each line announcing a table's data advances the bar by one, so it reaches the
            // maximum with the last user table.
            if (linha.find("writing data for table") != std::string::npos) ui.progressPos(++feitas);
            ui.processEvents();
        });
    } catch (const fb::Error& e) {
        throw ErroExecucao(
            "Não foi possível gravar a cópia de segurança " + arquivo + "; nada foi alterado no banco de dados",
            e.what());
    }
    ui.status("Cópia de segurança gravada em " + arquivo);
    return arquivo;
}

}  // namespace engine
