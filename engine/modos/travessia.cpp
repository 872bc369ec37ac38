// A production file carried across Firebird majors on the run's copy: backup by its engine, restore by this system's.
#include "engine/modos/travessia.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "db/servicos.h"
#include "engine/conferencia/esquema.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/execucao/leituras.h"
#include "engine/verificacoes/recusa.h"

namespace fs = std::filesystem;

namespace engine::travessia {

namespace {

// The tables of a database (views have no rows of their own), by name.
std::vector<std::string> tabelas(Contexto& conv, fb::Attachment& db) {
    // Lists the non-system relations that have no view BLR, with trimmed names. The list is sorted
    // so that `atravessa` can compare two databases' lists element by element with `!=`. Rows
    // whose name is null are dropped.
    const fb::Result r = conv.leituras().consulta(
        db,
        "SELECT TRIM(RDB$RELATION_NAME) AS N FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL ORDER BY 1",
        "tabelas do banco de dados");
    std::vector<std::string> t;
    for (const auto& l : r.rows)
        if (l[0]) t.push_back(*l[0]);
    return t;
}

// Counts the rows of one table with `COUNT(*)`. A missing `N` column reads as 0. A value `stoll`
// cannot parse throws, and `atravessa` turns that into its check failure.
long long linhas(Contexto& conv, fb::Attachment& db, const std::string& tabela) {
    std::string nome;
    // Quotes the name as an identifier by doubling each double quote. For example, `a"b` becomes
    // `a""b` and is queried as `"a""b"`.
    for (char c : tabela) nome += c == '"' ? std::string("\"\"") : std::string(1, c);
    const fb::Result r =
        conv.leituras().consulta(db, "SELECT COUNT(*) AS N FROM \"" + nome + "\"", "linhas de " + tabela);
    return std::stoll(r.first("N").value_or("0"));
}

// The backup is read by whoever restores it (the server's user through a
// server): it gets production's owner and, at most, its mode.
void comoProducao(const std::string& arquivo, const std::string& banco) {
    // If production cannot be stat'ed, the backup keeps its owner and mode. Otherwise the backup
    // takes production's owner, or only its group when that is refused. Its mode is production's
    // masked to 0660, so 0644 gives 0640. Every failure here is ignored.
    struct stat st {};
    if (::stat(banco.c_str(), &st) != 0) return;
    if (::chown(arquivo.c_str(), st.st_uid, st.st_gid) != 0 && ::chown(arquivo.c_str(), -1, st.st_gid) != 0) {
        // left as it is: a server that cannot read it says so when it restores
    }
    if (::chmod(arquivo.c_str(), st.st_mode & 0660) != 0) {
        // the same
    }
}

}  // namespace

// Empty when the file's structure was not read.
std::string Formato::descreve() const { return ods ? fb::descreveFormato(*ods) : ""; }

// `odsDoSistema` is always set. `ods` is read only when the server's files are on this machine. A
// `system_error` leaves `ods` empty, so `outro()` is false and the file is treated as being in
// this system's structure. `motor` is looked up only when the structures differ.
Formato formatoDe(const std::string& banco, const std::string& servidor) {
    Formato f;
    f.odsDoSistema = fb::odsDoMotorPadrao();
    if (!fb::arquivosDestaMaquina(servidor)) return f;
    try {
        f.ods = fb::leOds(banco);
    } catch (const std::system_error&) {
        return f;  // missing, or not this user's to read: the engine says
    }
    if (f.outro()) f.motor = fb::motorDoArquivo(banco);
    return f;
}

// Returns when the structures match or an engine for the file was found. Otherwise it refuses in
// one of two ways: an older structure asks for a backup and restore, and a newer one asks to run
// on a system with that engine. `f.ods` is set whenever `outro()` holds.
void exigeMotor(const Formato& f, const std::string& banco) {
    if (!f.outro() || !f.motor.empty()) return;
    const fb::Ods deste{f.odsDoSistema, 0};
    const std::string pacote = fb::pacoteDoMotor(f.ods->major);
    const std::string sistema = fb::firebirdDoOds(deste);
    const std::string inicio = "O banco de dados " + banco + " está no formato do " + f.descreve();
    // The package is named only when `pacoteDoMotor` gives one for the file's major.
    if (f.ods->major < f.odsDoSistema)
        throw Recusa(inicio + ", que o " + sistema + " deste sistema não abre: leve-o ao formato do " + sistema +
                     " (uma cópia de segurança pelo motor do " + fb::firebirdDoOds(*f.ods) +
                     (pacote.empty() ? "" : ", pacote " + pacote) + ", restaurada pelo do " + sistema +
                     ") e execute novamente. Nada foi alterado.");
    throw Recusa(inicio + ", mais novo que o do " + sistema + " deste sistema, que não o abre: execute o CVTORV " +
                 "num sistema com o " + fb::firebirdDoOds(*f.ods) + (pacote.empty() ? "" : " (pacote " + pacote + ")") +
                 ". Nada foi alterado.");
}

// `f.ods` is dereferenced, so this needs a file whose structure was read, as in `outro()`. This
// system's engine is named with minor 0.
std::string anuncio(const Formato& f, const std::string& banco) {
    const std::string sistema = fb::firebirdDoOds({f.odsDoSistema, 0});
    return "O banco de dados " + banco + " está no formato do " + f.descreve() + ". A conversão o leva ao formato do " +
           sistema + " numa cópia, antes dos passos: uma cópia de segurança " + "pelo motor do " +
           fb::firebirdDoOds(*f.ods) + ", restaurada pelo do " + sistema +
           ", com as linhas de cada tabela e o esquema conferidos; o arquivo original fica ao lado dele como o " +
           "anterior (.anterior), que --restaurar põe de volta.";
}

std::string nomeOrigem(const std::string& banco) { return banco + ".cvtorv-origem"; }
std::string nomeBackup(const std::string& banco) { return banco + ".cvtorv-travessia.fbk"; }

// Passing an `error_code` makes a missing file no error. The backup is removed even when removing
// the first name fails.
void removeSobras(const std::string& banco) {
    std::error_code ec;
    fs::remove(nomeOrigem(banco), ec);
    fs::remove(nomeBackup(banco), ec);
}

// Backup, restore and comparison run in this order. Each stage's failure throws, so later stages
// never run on a bad copy.
Resultado atravessa(Contexto& conv, RunUi& ui, const std::string& banco, int versao, const std::string& origem,
                    const std::string& destino) {
    const auto inicio = std::chrono::steady_clock::now();
    struct Limpa {
        std::string banco;
        // Runs on every exit, including throws, removing `origem` and the backup.
        ~Limpa() { removeSobras(banco); }
    } limpa{banco};
    DataModule1& dm = conv.dm();
    const std::string fbk = nomeBackup(banco);
    const fb::Params pOrigem = dm.params(origem), pDestino = dm.params(destino);
    fb::EsperaServico espera;
    // Lets the service wait stop when an interruption is requested.
    espera.parar = interrupcaoPedida;
    // Each line of service output keeps the front end responsive.
    const auto linha = [&](const std::string&) { ui.processEvents(); };
    const std::string antigo = fb::firebirdDoOds(*fb::leOds(origem)),
                      novo = fb::firebirdDoOds({fb::odsDoMotorPadrao(), 0});
    // A requested interruption wins over the error. Otherwise the message says production is
    // unchanged and carries the cause's `what()`.
    const auto falha = [&](const std::string& oque, const std::exception& e) -> ErroExecucao {
        if (interrupcaoPedida()) throw Interrompida(0);
        return ErroExecucao("Não foi possível levar o banco de dados " + banco + " ao formato do " + novo + " (" +
                                oque + "); nada foi alterado, e ele volta ao uso como estava",
                            e.what());
    };
    ui.status("Cópia de segurança pelo motor do " + antigo + "…");
    ui.processEvents();
    try {
        espera.arquivo = fbk;
        fb::backup(pOrigem, fbk, linha, espera);
        // Done before the restore so that the server's user can read the backup.
        comoProducao(fbk, banco);
    } catch (const std::exception& e) {
        throw falha("cópia de segurança pelo motor do " + antigo, e);
    }
    ui.status("Restaurando pelo motor do " + novo + "…");
    ui.processEvents();
    try {
        // The destination file is named to the wait only when the destination server's files are
        // on this machine.
        espera.arquivo = fb::arquivosDestaMaquina(pDestino.host) ? destino : "";
        fb::restore(pDestino, fbk, linha, espera);
    } catch (const std::exception& e) {
        // Removes a partial restore, since `destino` must not exist for a later crossing.
        std::error_code ec;
        fs::remove(destino, ec);
        throw falha("restauração pelo motor do " + novo, e);
    }
    ui.status("Conferindo as linhas e o esquema da cópia…");
    ui.processEvents();
    Resultado r;
    std::vector<std::string> difs;
    try {
        fb::Attachment a = fb::Attachment::open(pOrigem), b = fb::Attachment::open(pDestino);
        const auto ta = tabelas(conv, a), tb = tabelas(conv, b);
        if (ta != tb)
            difs.push_back("as tabelas diferem (" + std::to_string(ta.size()) + " no original, " +
                           std::to_string(tb.size()) + " na cópia)");
        // Rows are counted for the original's tables. A table only in the copy is caught by the
        // list comparison above, not here. `r.linhas` totals the original's rows.
        for (const auto& t : ta) {
            const long long na = linhas(conv, a, t), nb = linhas(conv, b, t);
            r.linhas += na;
            ++r.tabelas;
            if (na != nb)
                difs.push_back("tabela " + t + ": " + std::to_string(na) + " linhas no original, " +
                               std::to_string(nb) + " na cópia");
        }
        for (const auto& d : conferencia::compara(conferencia::le(a), conferencia::le(b), versao)) difs.push_back(d);
    } catch (const Interrompida&) {
        throw;
    } catch (const std::exception& e) {
        throw falha("conferência das linhas e do esquema", e);
    }
    if (!difs.empty()) {
        std::string t;
        // Every difference goes on its own line in the detail of one error.
        for (const auto& d : difs) t += (t.empty() ? "" : "\n") + d;
        throw ErroExecucao("A cópia de " + banco + " levada ao formato do " + novo +
                               " não é igual ao original (abaixo, \"a versão " + std::to_string(versao) +
                               "\" é o original e \"o banco de dados\" a cópia); nada foi alterado, e ele volta ao "
                               "uso como estava",
                           t);
    }
    // Covers the whole crossing, from before the backup.
    r.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return r;
}

}  // namespace engine::travessia
