/*
 * Prepares the databases the tests use: a shared test data folder, a scratch folder per process
 * that is removed at exit, and baseline and security templates. The templates are built once, even
 * when several test processes start together. Each test then gets a copy of a template, or a new
 * database, in the scratch folder, with file modes that let the server's own user open it.
 * serverParams gives every attachment the same host and password.
 */
#include "tests/support/testdb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "baseline/criacao.h"
#include "tests/support/quiet_ui.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CVTORV_LSAN 1
#endif

namespace fs = std::filesystem;

namespace testdb {

namespace {

#ifdef CVTORV_LSAN
// LeakSanitizer looks for leaks once every test has run, while the client
// library's threads sit idle, rather than from an exit handler: at exit those
// threads are being torn down by the library's own handlers, and stopping a
// thread that is ending crashed the sanitizer's tracer now and then.
class FugasAntesDaSaida : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};
[[maybe_unused]] const auto* const fugas = ::testing::AddGlobalTestEnvironment(new FugasAntesDaSaida);
#endif

// Files the server creates or opens must be reachable by its own user.
void abreParaServidor(const fs::path& p, bool pasta) {
    // permissions replaces the whole mode: folders get 0777 and files get 0666.
    fs::permissions(p, pasta ? fs::perms::all
                             : (fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read | fs::perms::others_write));
}

std::string testdataDir() {
    // Runs once per process; later calls return the stored path.
    static const std::string d = [] {
        fs::create_directories(TESTDATA_DIR);
        abreParaServidor(TESTDATA_DIR, true);
        return std::string(TESTDATA_DIR);
    }();
    return d;
}

struct Scratch {
    std::string dir;
    Scratch() {
        // Named by process id so that parallel test programs never share a folder. A leftover from
        // an earlier process with the same id is cleared first.
        dir = testdataDir() + "/run-" + std::to_string(::getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        abreParaServidor(dir, true);
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing inside a destructor.
        fs::remove_all(dir, ec);
    }
};

// Runs `build` once across processes when `file` does not exist yet.
void umaVez(const std::string& file, const std::function<void(const std::string&)>& build) {
    const std::string lock = file + ".lock";
    const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + lock);
    ::flock(fd, LOCK_EX);
    try {
        if (!fs::exists(file)) {
            // Built under a temporary name and renamed only when done, so a waiting process never
            // sees a half-built file. A temporary file left by a crashed run is removed first.
            const std::string tmp = file + ".building.fdb";
            std::error_code ec;
            fs::remove(tmp, ec);
            build(tmp);
            fs::rename(tmp, file);
        }
    } catch (...) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        // A failed build releases the lock, leaves no final file and rethrows, so the next caller
        // tries the build again.
        throw;
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

std::string copia(const std::string& from, const std::string& name) {
    const std::string to = scratchDir() + "/" + name + ".fdb";
    // An earlier copy with the same name in this run is replaced.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    abreParaServidor(to, false);
    return to;
}

}  // namespace

fb::Params serverParams(const std::string& file) {
    fb::Params p;
    p.host = "localhost";
    p.database = file;
    const char* pw = std::getenv("CVTORV_PASSWORD");
    // CVTORV_PASSWORD, when set, overrides the default password.
    p.password = pw ? pw : engine::Credenciais::defaultSenha();
    return p;
}

const std::string& scratchDir() {
    // Created on first use, and removed together with its folder when the program exits.
    static Scratch s;
    return s.dir;
}

void buildBaseline(const std::string& file) {
    QuietUi ui;
    baseline::criaBanco(serverParams(file), ui);
}

const std::string& baselineTemplate() {
    static const std::string file = [] {
        const std::string f = testdataDir() + "/baseline.fdb";
        umaVez(f, [](const std::string& tmp) { buildBaseline(tmp); });
        return f;
    }();
    return file;
}

const std::string& securityTemplate() {
    static const std::string file = [] {
        const std::string f = testdataDir() + "/qxplenuc.fdb";
        umaVez(f, [](const std::string& tmp) {
            fb::Attachment db = fb::Attachment::create(serverParams(tmp));
            db.execute("CREATE TABLE UCTABRIGHTS (UCIDUSER INTEGER, UCMODULE VARCHAR(50), UCCOMPNAME VARCHAR(127))");
            db.execute("INSERT INTO UCTABRIGHTS VALUES (1, 'Cadastro', 'mnuClientes')");
            db.execute("INSERT INTO UCTABRIGHTS VALUES (1, 'Produção', 'mnuEntrada')");
            db.execute("INSERT INTO UCTABRIGHTS VALUES (2, NULL, 'mnuRelatorios')");
        });
        return f;
    }();
    return file;
}

std::string freshBaselineCopy(const std::string& name) { return copia(baselineTemplate(), name); }

std::string copiaDe(const std::string& arquivo, const std::string& name) { return copia(arquivo, name); }

std::string securityCopy(const std::string& dir) {
    // `dir` is joined without a separator, so it must end with '/'.
    const std::string to = dir + "QXPLENUC.FDB";
    fs::copy_file(securityTemplate(), to, fs::copy_options::overwrite_existing);
    abreParaServidor(to, false);
    return to;
}

fb::Attachment openFreshBaseline(const std::string& name) {
    return fb::Attachment::open(serverParams(freshBaselineCopy(name)));
}

std::string emptyDatabase(const std::string& name) {
    const std::string path = scratchDir() + "/" + name + ".fdb";
    std::error_code ec;
    // Any database left under this name is removed first, so the create starts from no file.
    fs::remove(path, ec);
    fb::Attachment::create(serverParams(path));
    return path;
}

std::string pequeno(const std::string& name, int ver, int codParam) {
    const std::string path = emptyDatabase(name);
    auto db = fb::Attachment::open(serverParams(path));
    // A minimal database: OP_PARAM with one row holding codParam and ver, plus two empty tables.
    db.execute("CREATE TABLE OP_PARAM (COD_PARAM INTEGER, VER_CV INTEGER)");
    db.execute("INSERT INTO OP_PARAM VALUES (" + std::to_string(codParam) + ", " + std::to_string(ver) + ")");
    db.execute("CREATE TABLE OP_CADPNEU (COD_PNEU INTEGER, COD_ENTRADA INTEGER)");
    db.execute("CREATE TABLE NUCLEOS (COD_NUCLEO INTEGER)");
    return path;
}

}  // namespace testdb
