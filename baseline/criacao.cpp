// A missing production database created and filled from the baseline script.
#include "baseline/criacao.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "baseline/script_runner.h"

namespace fs = std::filesystem;

namespace baseline {

namespace {

bool servidorLocal(const std::string& host) {
    const std::string h = host.substr(0, host.find('/'));  // "localhost/3051": a port of its own
    return h.empty() || h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "[::1]";
}

std::string pastaDe(const std::string& path) {
    const fs::path pasta = fs::path(path).parent_path();
    return pasta.empty() ? "." : pasta.string();
}

// Whether the database can be built aside and moved: a local file in a
// folder that we may write. In a sticky folder (such as /tmp) only the
// owner of a file may move it, and through the server the file is the
// server's: unless the folder is ours, it is built in place.
bool podeConstruirAoLado(const fb::Params& p) {
    if (p.database.empty() || !servidorLocal(p.host)) return false;
    const std::string dir = pastaDe(p.database);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return false;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return false;
    const uid_t eu = ::geteuid();
    if (!p.host.empty() && (st.st_mode & S_ISVTX) && eu != 0 && st.st_uid != eu) return false;
    return true;
}

// A database created by root on the embedded engine would belong to root,
// and the server could not open it afterwards: it is given to the server's
// user (mode unchanged, group readable).
void entregaAoServidor(const std::string& path) {
    if (::geteuid() != 0) return;
    const struct passwd* fbUser = ::getpwnam("firebird");
    if (!fbUser) return;
    // The name, never what a link put there meanwhile points to.
    if (::fchownat(AT_FDCWD, path.c_str(), fbUser->pw_uid, fbUser->pw_gid, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "Não foi possível entregar " + path + " ao usuário firebird");
}

void sincroniza(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;  // a file of the server's user we cannot open: its own writes are synchronous now
    ::fsync(fd);
    ::close(fd);
}

void roda(fb::Attachment& db, Andamento& ui, const std::vector<std::string>& script) {
    const double max = static_cast<double>(script.size());
    ui.progressMax(max);
    ScriptRunner runner(db, [&](const std::string& texto) {
        ui.echo(texto);
        ui.processEvents();
        ui.progressPos(std::min<double>(ui.echoLineCount(), max));
    });
    runner.run(script);
}

// Held while a database is built aside: a lock on its folder, so that a
// second run of this machine that also found the database missing does not
// build it too (nor remove the first one's file in progress). Never waits.
class TravaDaPasta {
public:
    explicit TravaDaPasta(const std::string& pasta) : fd_(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Não foi possível abrir a pasta " + pasta);
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        const int e = errno;
        ::close(fd_);
        if (e == EWOULDBLOCK) throw CriacaoConcorrente("");
        throw std::system_error(e, std::generic_category(), "Não foi possível travar a pasta " + pasta);
    }
    ~TravaDaPasta() { ::close(fd_); }
    TravaDaPasta(const TravaDaPasta&) = delete;
    TravaDaPasta& operator=(const TravaDaPasta&) = delete;

private:
    int fd_;
};

}  // namespace

void moveSemSubstituir(const std::string& de, const std::string& para) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS)
        throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + para);
    // The file system cannot refuse to replace within a rename: link() never
    // replaces either. Where link() is refused (a file of another user with
    // protected hard links) there is no move that is safe: refuse.
    if (::link(de.c_str(), para.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + para);
    // The database is in place; a temporary name left behind is removed by
    // the next build.
    ::unlink(de.c_str());
}

std::string nomeTemporario(const std::string& path) { return path + ".criando"; }

void criaBanco(const fb::Params& p, Andamento& ui) { criaBanco(p, ui, baselineLines()); }

void criaBanco(const fb::Params& p, Andamento& ui, const std::vector<std::string>& script) {
    if (!podeConstruirAoLado(p)) {
        // Built in place; a failure drops what was built. The file is the
        // server's to make: when another run made it first, this one stops.
        fb::Attachment db;
        try {
            db = fb::Attachment::create(p);
        } catch (const fb::Error& e) {
            bool feito = false;
            try {
                fb::Attachment::open(p).close();
                feito = true;
            } catch (const fb::Error&) {
            }
            if (feito)
                throw CriacaoConcorrente("O banco de dados " + p.database +
                                         " foi criado por outra execução enquanto esta ia criá-lo. Nada foi criado "
                                         "por esta; execute novamente quando ela terminar.\n" +
                                         e.what());
            throw;
        }
        try {
            roda(db, ui, script);
        } catch (...) {
            try {
                db.dropDatabase();
            } catch (const fb::Error&) {
            }
            throw;
        }
        return;
    }

    std::optional<TravaDaPasta> trava;
    try {
        trava.emplace(pastaDe(p.database));
    } catch (const CriacaoConcorrente&) {
        throw CriacaoConcorrente("Outra execução desta máquina está criando o banco de dados " + p.database +
                                 ". Nada foi criado por esta; execute novamente quando ela terminar.");
    }
    // The other run may have finished while this one was getting ready.
    std::error_code ec;
    if (fs::exists(p.database, ec))
        throw CriacaoConcorrente("O banco de dados " + p.database +
                                 " foi criado por outra execução enquanto esta se preparava. Nada foi criado por "
                                 "esta; execute novamente para convertê-lo.");
    fb::Params aside = p;
    aside.database = nomeTemporario(p.database);
    fs::remove(aside.database, ec);  // left by a build that was interrupted

    fb::CreateOptions rapido;
    rapido.forcedWrites = false;  // switched on before the file is moved into place
    fb::Attachment db = fb::Attachment::create(aside, rapido);
    try {
        roda(db, ui, script);
        db.close();
        fb::Attachment::setForcedWrites(aside, true);
        entregaAoServidor(aside.database);
        sincroniza(aside.database);
        // A file that appeared at the path meanwhile is never replaced.
        moveSemSubstituir(aside.database, p.database);
        sincroniza(pastaDe(p.database));
    } catch (...) {
        try {
            if (db.isOpen()) db.dropDatabase();
        } catch (const fb::Error&) {
        }
        fs::remove(aside.database, ec);
        throw;
    }
}

}  // namespace baseline
