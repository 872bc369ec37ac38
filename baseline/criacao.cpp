#include "baseline/criacao.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "baseline/script_runner.h"

namespace fs = std::filesystem;

namespace baseline {

namespace {

bool servidorLocal(const std::string& host) {
    return host.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1";
}

// Whether the database can be built aside and moved: a local file in a
// folder that we may write.
bool podeConstruirAoLado(const fb::Params& p) {
    if (p.database.empty() || !servidorLocal(p.host)) return false;
    const fs::path pasta = fs::path(p.database).parent_path();
    const std::string dir = pasta.empty() ? "." : pasta.string();
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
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

}  // namespace

std::string nomeTemporario(const std::string& path) { return path + ".criando"; }

void criaBanco(const fb::Params& p, Andamento& ui) { criaBanco(p, ui, baselineLines()); }

void criaBanco(const fb::Params& p, Andamento& ui, const std::vector<std::string>& script) {
    if (!podeConstruirAoLado(p)) {
        // Built in place; a failure drops what was built.
        fb::Attachment db = fb::Attachment::create(p);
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

    fb::Params aside = p;
    aside.database = nomeTemporario(p.database);
    std::error_code ec;
    fs::remove(aside.database, ec);  // left by a build that was interrupted

    fb::CreateOptions rapido;
    rapido.forcedWrites = false;  // switched on before the file is moved into place
    fb::Attachment db = fb::Attachment::create(aside, rapido);
    try {
        roda(db, ui, script);
        db.close();
        fb::Attachment::setForcedWrites(aside, true);
        sincroniza(aside.database);
        // link() refuses to replace a file that appeared at the path meanwhile.
        if (::link(aside.database.c_str(), p.database.c_str()) != 0)
            throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + p.database);
        fs::remove(aside.database, ec);
        sincroniza(fs::path(p.database).parent_path().empty() ? "." : fs::path(p.database).parent_path().string());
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
