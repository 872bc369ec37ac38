/*
 * Prepares a per-test folder, database and engine, and the states that tests start from. The
 * constructor picks the database, copies the security database into the folder and writes
 * ToRv.ini. applyThrough has the engine read that file before it connects, so any ini change made
 * beforehand takes effect.
 */
#include "tests/support/harness.h"

#include <filesystem>
#include <fstream>

#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace testdb {

namespace {
std::string pastaDe(const std::string& name) {
    const std::string d = scratchDir() + "/" + name + "/";
    fs::create_directories(d);
    fs::permissions(d, fs::perms::all);
    return d;
}
}  // namespace

void RecordingUi::echo(const std::string& t) {
    echoes.push_back(t);
    // the memo shows one line per CR LF-ended line of the text
    int n = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') ++n;
    if (!t.empty() && t.back() != '\n') ++n;
    linhas += n;
}

// dbPath can use dir, and conv can take ui and dm, because members are initialised in declaration
// order.
Harness::Harness(const std::string& name, bool baselineCopy)
    : dir(pastaDe(name)), dbPath(baselineCopy ? freshBaselineCopy(name) : dir + "nova.fdb"), dm(dir), conv(ui, dm) {
    securityCopy(dir);
    writeIni(dbPath);
}

void Harness::writeIni(const std::string& diretorio) {
    dbPath = diretorio;
    // Truncating the file drops any earlier COPIA=0, so noProprioBanco must be called after this.
    std::ofstream ini(dir + "ToRv.ini", std::ios::trunc);
    ini << "[DATABASE]\nDIRETORIO=" << diretorio << "\nSERVIDOR=localhost\nSENHA=" << serverParams("").password << "\n";
}

void Harness::noProprioBanco() { std::ofstream(dir + "ToRv.ini", std::ios::app) << "COPIA=0\n"; }

void Harness::applyThrough(int n) {
    conv.leINI();
    conv.abreConexoes();
    conv.aplicaPassos(1, n);
}

LinhaPresa::LinhaPresa(Harness& h) {
    h.noProprioBanco();  // on a copy, production's other clients are shut out, lock and all
    h.applyThrough(22);
    h.dm.fechaPrincipal();
    h.dm.fechaSenhas();
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 22");
    outro = h.attach();
    segura = outro.begin();
    // Updating the row to its own value changes nothing but takes the row's lock, which holds for
    // as long as segura's transaction stays open.
    segura.execute("UPDATE OP_PARAM SET COD_PARAM = COD_PARAM");
}

fb::Attachment Harness::attach() const { return fb::Attachment::open(serverParams(dbPath)); }

}  // namespace testdb
