// The RAII layer over the Firebird 3 client's OO API.
#include "db/firebird.h"
#include "db/serie.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <langinfo.h>
#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "db/guarda_rede.h"
#include "db/trava_presa.h"

using namespace Firebird;

namespace fb {

namespace {

// The client library (and the embedded engine) converts file names between
// UTF-8 and the character set of LC_CTYPE: plain ASCII in the "C" locale a
// program starts in, where any accented name fails. File names here are
// UTF-8, as the system's own are.
void nomesEmUtf8() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

IMaster* master() {
    static IMaster* m = (nomesEmUtf8(), fb_get_master_interface());
    return m;
}

// Gives an object of the client library back: reference-counted interfaces are
// released, the plain ones (status, parameter builders) disposed.
struct Drop {
    template <class T>
    void operator()(T* p) const {
        if constexpr (requires { p->release(); }) p->release();
        else p->dispose();
    }
};

// Owns one object of the client library for as long as it is in scope, so every
// error path gives it back.
template <class T>
using Owned = std::unique_ptr<T, Drop>;

// close(), free(), commit(), rollback(), detach() and dropDatabase() give the
// object back themselves when they succeed: the owner must then let it go.
template <class T>
void lettingGo(Owned<T>& p) {
    (void)p.release();
}

// A status wrapper that owns its status object.
struct Status {
    Owned<IStatus> raw{master()->getStatus()};
    ThrowStatusWrapper w{raw.get()};
};

std::vector<long> codesOf(const ISC_STATUS* v) {
    std::vector<long> codes;
    while (v && *v != isc_arg_end) {
        const ISC_STATUS kind = v[0];
        if (kind == isc_arg_gds) codes.push_back(static_cast<long>(v[1]));
        v += (kind == isc_arg_cstring) ? 3 : 2;
    }
    return codes;
}

// The server sends the operating system's error as its own text, not as a
// number (only the embedded engine keeps the number). The one reason that
// matters here, a missing file, is taken back to its number from the texts
// a Linux or a Windows server gives for it.
int errnoDoTexto(const char* t) {
    static const char* const ausente[] = {"No such file or directory", "The system cannot find the file specified.",
                                          "The system cannot find the path specified."};
    for (const char* a : ausente)
        if (std::strcmp(t, a) == 0) return ENOENT;
    return 0;
}

}  // namespace

void guardaNumeros(Error& erro, const std::intptr_t* v) {
    long codigo = 0;
    std::vector<long> numeros;
    for (const ISC_STATUS* a = v; a && *a != isc_arg_end; a += (*a == isc_arg_cstring) ? 3 : 2) {
        if (a[0] == isc_arg_gds) {
            if (codigo) erro.numeros(codigo, std::move(numeros));
            codigo = static_cast<long>(a[1]);
            numeros.clear();
        } else if (a[0] == isc_arg_number) {
            numeros.push_back(static_cast<long>(a[1]));
        }
    }
    if (codigo) erro.numeros(codigo, std::move(numeros));
}

namespace {

[[noreturn]] void rethrow(const FbException& e) {
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const ISC_STATUS* v = e.getStatus()->getErrors();
    long long code = isc_sqlcode(v);
    // The OS error number and the operation of an I/O error, read from the
    // vector's arguments rather than from its text.
    int os = 0;
    std::string op;
    for (const ISC_STATUS* a = v; a && *a != isc_arg_end; a += (*a == isc_arg_cstring) ? 3 : 2) {
        if (a[0] == isc_arg_unix && os == 0) os = static_cast<int>(a[1]);
        if (a[0] == isc_arg_interpreted && os == 0) os = errnoDoTexto(reinterpret_cast<const char*>(a[1]));
        if (a[0] == isc_arg_gds && a[1] == isc_io_error && a[2] == isc_arg_string && op.empty())
            op = reinterpret_cast<const char*>(a[3]);
    }
    // File names come back as they were sent (UTF-8); texts of the
    // database (exception messages) in its character set.
    const std::string texto(buf);
    Error erro(isUtf8(texto) ? texto : fromLatin1(texto), code, codesOf(v), os, op);
    guardaNumeros(erro, v);
    throw erro;
}

// Runs f, turning client-library failures into fb::Error.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const FbException& e) {
        rethrow(e);
    }
}

constexpr unsigned kDialect = 3;

// The text of one output column of the fetched message.
std::optional<std::string> columnText(IMessageMetadata* m, ThrowStatusWrapper& st, unsigned i, const unsigned char* buf,
                                      IAttachment* att, ITransaction* tra) {
    if (*reinterpret_cast<const short*>(buf + m->getNullOffset(&st, i))) return std::nullopt;
    const unsigned char* p = buf + m->getOffset(&st, i);
    const unsigned type = m->getType(&st, i) & ~1u;
    if (type == SQL_VARYING) {
        const auto len = *reinterpret_cast<const unsigned short*>(p);
        return fromLatin1(std::string(reinterpret_cast<const char*>(p + 2), len));
    }
    if (type == SQL_TEXT) {
        return fromLatin1(std::string(reinterpret_cast<const char*>(p), m->getLength(&st, i)));
    }
    if (type == SQL_BLOB) {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        Owned<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
        std::string out;
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_NO_DATA) break;
            out.append(chunk, got);
        }
        blob->close(&st);
        lettingGo(blob);
        // Text blobs in UTF8 (XML) come back as UTF-8 already.
        if (m->getSubType(&st, i) == 1 && m->getCharSet(&st, i) != 4) return fromLatin1(out);
        return out;
    }
    return std::string();  // not reached: every other type is coerced to VARCHAR
}

// `feitos`, when given, receives what the statement changed (see Observador).
Result runQuery(IAttachment* att, ITransaction* tra, const std::string& sql,
                std::vector<Observador::Comando>* feitos = nullptr) {
    Status s;
    auto& st = s.w;
    return guarded([&] {
        Result r;
        const std::string wire = toLatin1(sql);
        Owned<IStatement> stmt(
            att->prepare(&st, tra, 0, wire.c_str(), kDialect, IStatement::PREPARE_PREFETCH_METADATA));
        Owned<IMessageMetadata> out(stmt->getOutputMetadata(&st));
        const unsigned n = out->getCount(&st);
        // Let the server render every non-blob column as text.
        Owned<IMetadataBuilder> b(out->getBuilder(&st));
        for (unsigned i = 0; i < n; ++i) {
            r.columns.emplace_back(out->getAlias(&st, i));
            const unsigned t = out->getType(&st, i) & ~1u;
            if (t == SQL_BLOB) continue;
            unsigned len = 64;
            if (t == SQL_TEXT || t == SQL_VARYING) len = std::max(out->getLength(&st, i), 1u);
            b->setType(&st, i, SQL_VARYING + 1);
            b->setLength(&st, i, len);
            b->setScale(&st, i, 0);
            b->setSubType(&st, i, 0);
            if (t != SQL_TEXT && t != SQL_VARYING) b->setCharSet(&st, i, 0);
        }
        Owned<IMessageMetadata> meta(b->getMetadata(&st));
        b.reset();
        out.reset();
        std::vector<unsigned char> buf(meta->getMessageLength(&st));
        Owned<IResultSet> rs(stmt->openCursor(&st, tra, nullptr, nullptr, meta.get(), 0));
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            Row row;
            for (unsigned i = 0; i < n; ++i) row.push_back(columnText(meta.get(), st, i, buf.data(), att, tra));
            r.rows.push_back(std::move(row));
        }
        rs->close(&st);
        lettingGo(rs);
        meta.reset();
        // A statement with rows to give that changes something (a procedure
        // that writes, an UPDATE ... RETURNING) is heard as any other.
        if (feitos) {
            const unsigned tipo = stmt->getType(&st);
            if (tipo != isc_info_sql_stmt_select && tipo != isc_info_sql_stmt_select_for_upd)
                feitos->push_back({sql, tipo == isc_info_sql_stmt_ddl, stmt->getAffectedRecords(&st)});
        }
        stmt->free(&st);
        lettingGo(stmt);
        return r;
    });
}

void runStatement(IAttachment* att, ITransaction* tra, const std::string& sql,
                  std::vector<Observador::Comando>* feitos = nullptr) {
    Status s;
    auto& st = s.w;
    guarded([&] {
        const std::string wire = toLatin1(sql);
        if (!feitos) {
            att->execute(&st, tra, 0, wire.c_str(), kDialect, nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // Heard: prepared first, for its kind and the rows it touched.
        Owned<IStatement> stmt(
            att->prepare(&st, tra, 0, wire.c_str(), kDialect,
                         IStatement::PREPARE_PREFETCH_TYPE | IStatement::PREPARE_PREFETCH_OUTPUT_PARAMETERS));
        Owned<IMessageMetadata> out(stmt->getOutputMetadata(&st));
        std::vector<unsigned char> buf(out->getCount(&st) ? out->getMessageLength(&st) : 0);
        stmt->execute(&st, tra, nullptr, nullptr, buf.empty() ? nullptr : out.get(),
                      buf.empty() ? nullptr : buf.data());
        const unsigned tipo = stmt->getType(&st);
        if (tipo != isc_info_sql_stmt_select && tipo != isc_info_sql_stmt_select_for_upd)
            feitos->push_back({sql, tipo == isc_info_sql_stmt_ddl, stmt->getAffectedRecords(&st)});
        out.reset();
        stmt->free(&st);
        lettingGo(stmt);
    });
}

}  // namespace

Error::Error(const std::string& message, long long sqlcode, std::vector<long> gdscodes, int osError,
             std::string ioOperation)
    : std::runtime_error(message),
      sqlcode_(sqlcode),
      gdscodes_(std::move(gdscodes)),
      osError_(osError),
      ioOperation_(std::move(ioOperation)) {}

bool Error::fileMissing() const { return has(isc_io_error) && ioOperation_ == "open" && osError_ == ENOENT; }

bool Error::has(long gdscode) const {
    return std::find(gdscodes_.begin(), gdscodes_.end(), gdscode) != gdscodes_.end();
}

bool Error::systemTableWrite() const { return has(isc_protect_sys_tab); }
bool Error::nullsPresent() const { return has(isc_cannot_make_not_null); }
bool Error::lockWait() const {
    return has(isc_lock_timeout) || has(isc_lock_conflict) || has(isc_update_conflict) || has(isc_deadlock);
}
bool Error::cancelled() const { return has(isc_cancelled); }
bool Error::openedElsewhere() const { return has(isc_already_opened); }

std::vector<long> Error::numeros(long gdscode) const {
    for (const auto& [c, n] : numeros_)
        if (c == gdscode) return n;
    return {};
}

void Error::numeros(long gdscode, std::vector<long> valores) {
    for (const auto& [c, n] : numeros_)
        if (c == gdscode) return;  // the first occurrence speaks
    numeros_.emplace_back(gdscode, std::move(valores));
}

namespace {
// The attachments cancelAll() reaches. An attachment leaves the set before it
// is detached, under the same lock, so a cancel never meets a freed handle.
std::mutex abertasMutex;
std::set<IAttachment*> abertas;

void registra(IAttachment* att) {
    std::lock_guard<std::mutex> g(abertasMutex);
    abertas.insert(att);
}
void esquece(IAttachment* att) {
    std::lock_guard<std::mutex> g(abertasMutex);
    abertas.erase(att);
}
}  // namespace

void startClient() {
    notaConexoesAlheias();
    // The handlers come with the first attach, not with the dispatcher
    // (measured). The attach offered to no provider fails at once: an empty
    // name offered to all of them reaches the local server through the
    // loopback provider, as a failed login that the server answers, after a
    // few, only 8 s later.
    Status s;
    try {
        Owned<IXpbBuilder> dpb(master()->getUtilInterface()->getXpbBuilder(&s.w, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&s.w, isc_dpb_config, "Providers = Nenhum");
        Owned<IProvider> prov(master()->getDispatcher());
        Owned<IAttachment> att(prov->attachDatabase(&s.w, "", dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w)));
    } catch (const FbException&) {
    }
}

bool embeddedEngineAvailable() {
    Status s;
    try {
        Owned<IFirebirdConf> conf(master()->getConfigManager()->getFirebirdConf());
        const char* providers = conf->asString(conf->getKey("Providers"));
        IPluginManager* pm = master()->getPluginManager();
        // The set skips what cannot be loaded (a missing library, a module
        // that does not load), as the dispatcher does.
        Owned<IPluginSet> set(pm->getPlugins(&s.w, IPluginManager::TYPE_PROVIDER, providers, conf.get()));
        for (IPluginBase* p; (p = set->getPlugin(&s.w)) != nullptr; set->next(&s.w)) {
            const char* nome = set->getName();
            const bool motor = strncasecmp(nome, "Engine", 6) == 0 && nome[6] >= '0' && nome[6] <= '9';
            pm->releasePlugin(p);
            if (motor) return true;
        }
    } catch (const FbException&) {
    }
    return false;
}

std::string serieFirebird() {
    const unsigned v = master()->getUtilInterface()->getClientVersion();
    return std::to_string(v >> 8) + "." + std::to_string(v & 0xFF);
}

void cancelAll() {
    std::lock_guard<std::mutex> g(abertasMutex);
    for (IAttachment* att : abertas) {
        Status s;
        try {
            att->cancelOperation(&s.w, fb_cancel_raise);
        } catch (const FbException&) {
            // nothing running there, or the connection is gone
        }
    }
}

// An empty name goes to the library as it is, which refuses it: with a host
// prefix the engine would take "host:" itself for a file name.
// In-process the list names the engine alone: the client's own engine, first
// in its list, would open the file's lock table before it refuses the file.
// Through a server the attachment still goes out through the network
// provider; the server reads the same text for its own side.
std::string configDoProvedor(const Params& p) {
    return "Providers = " + (p.host.empty() ? p.provedor : "Remote, " + p.provedor);
}

std::string Params::connectionString() const {
    return host.empty() || database.empty() ? database : host + ":" + database;
}

int Result::columnIndex(const std::string& column) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        if (c.size() == column.size() && std::equal(c.begin(), c.end(), column.begin(), [](char a, char b) {
                return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
            }))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> Result::first(const std::string& column) const {
    const int i = columnIndex(column);
    if (i < 0 || rows.empty()) return std::nullopt;
    return rows.front()[i];
}

struct Attachment::Impl {
    Owned<IAttachment> att;
    int lockTimeout = -1;
    std::string host;  // "" embedded
    Observador* observador = nullptr;
    Impl(Owned<IAttachment> a, int espera, std::string h) : att(std::move(a)), lockTimeout(espera), host(std::move(h)) {
        registra(att.get());
    }
    ~Impl() {
        if (!att) return;
        esquece(att.get());
        Status s;
        try {
            // A detach goes through the lock folder's mutexes too.
            chamadaVigiada([&] { att->detach(&s.w); }, host);
            lettingGo(att);
        } catch (const FbException&) {
            // the connection is gone: releasing the handle is all that is left
        } catch (const FirebirdTravado&) {
            lettingGo(att);  // the engine waits for ever: the handle is left to it
        }
    }
};

struct Transaction::Impl {
    IAttachment* att = nullptr;  // the attachment's, not ours
    Owned<ITransaction> tra;
    Observador* observador = nullptr;
    std::vector<Observador::Comando> feitos;  // heard at the commit
};

Attachment::Attachment() = default;
Attachment::~Attachment() = default;
Attachment::Attachment(Attachment&&) noexcept = default;
Attachment& Attachment::operator=(Attachment&&) noexcept = default;

namespace {
Owned<IXpbBuilder> dpbFor(ThrowStatusWrapper& st, const Params& p) {
    Owned<IXpbBuilder> dpb(master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&st, isc_dpb_user_name, toLatin1(p.user).c_str());
    if (!p.password.empty()) dpb->insertString(&st, isc_dpb_password, toLatin1(p.password).c_str());
    if (!p.charset.empty()) dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
    // File names travel as UTF-8 whatever the connection's character set.
    dpb->insertTag(&st, isc_dpb_utf8_filename);
    if (!p.processName.empty()) dpb->insertString(&st, isc_dpb_process_name, toLatin1(p.processName).c_str());
    if (!p.provedor.empty()) dpb->insertString(&st, isc_dpb_config, configDoProvedor(p).c_str());
    return dpb;
}
}  // namespace

namespace {

std::mutex esperaMutex;
EsperaDeConexao esperaAtual;

// An attach through a server goes through the installed way of waiting;
// the library's failures become fb::Error wherever it runs.
void conecta(const Params& p, const std::function<void()>& f) {
    EsperaDeConexao e;
    if (!p.host.empty()) {
        std::lock_guard<std::mutex> g(esperaMutex);
        e = esperaAtual;
    }
    const std::function<void()> protegido = [&] { guarded(f); };
    if (e) e(p, protegido);
    else protegido();
}

}  // namespace

EsperaDeConexao trocaEsperaDeConexao(EsperaDeConexao nova) {
    std::lock_guard<std::mutex> g(esperaMutex);
    std::swap(esperaAtual, nova);
    return nova;
}

Attachment Attachment::open(const Params& p) {
    exigeFirebirdLivre(p.host);
    Status s;
    Attachment a;
    conecta(p, [&] {
        Owned<IXpbBuilder> dpb = dpbFor(s.w, p);
        Owned<IProvider> prov(master()->getDispatcher());
        const std::string cs = p.connectionString();
        Owned<IAttachment> att;
        chamadaVigiada(
            [&] {
                att.reset(prov->attachDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w)));
            },
            p.host);
        a.impl_ = std::make_unique<Impl>(std::move(att), p.lockTimeout, p.host);
    });
    return a;
}

Attachment Attachment::create(const Params& p, const CreateOptions& o) {
    exigeFirebirdLivre(p.host);
    Status s;
    Attachment a;
    conecta(p, [&] {
        Owned<IXpbBuilder> dpb = dpbFor(s.w, p);
        dpb->insertInt(&s.w, isc_dpb_page_size, o.pageSize);
        dpb->insertString(&s.w, isc_dpb_set_db_charset, o.defaultCharset.c_str());
        dpb->insertInt(&s.w, isc_dpb_sql_dialect, o.dialect);
        if (!o.forcedWrites) dpb->insertInt(&s.w, isc_dpb_force_write, 0);
        Owned<IProvider> prov(master()->getDispatcher());
        const std::string cs = p.connectionString();
        Owned<IAttachment> att;
        chamadaVigiada(
            [&] {
                att.reset(prov->createDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w)));
            },
            p.host);
        a.impl_ = std::make_unique<Impl>(std::move(att), p.lockTimeout, p.host);
    });
    return a;
}

void Attachment::setForcedWrites(const Params& p, bool on) {
    exigeFirebirdLivre(p.host);
    Status s;
    guarded([&] {
        Owned<IXpbBuilder> dpb = dpbFor(s.w, p);
        dpb->insertInt(&s.w, isc_dpb_force_write, on ? 1 : 0);
        Owned<IProvider> prov(master()->getDispatcher());
        const std::string cs = p.connectionString();
        chamadaVigiada(
            [&] {
                Owned<IAttachment> att(
                    prov->attachDatabase(&s.w, cs.c_str(), dpb->getBufferLength(&s.w), dpb->getBuffer(&s.w)));
                att->detach(&s.w);
                lettingGo(att);
            },
            p.host);
    });
}

void Attachment::close() { impl_.reset(); }

void Attachment::dropDatabase() {
    if (!impl_) return;
    Status s;
    esquece(impl_->att.get());
    try {
        guarded([&] { impl_->att->dropDatabase(&s.w); });
    } catch (...) {
        registra(impl_->att.get());
        throw;
    }
    lettingGo(impl_->att);
    impl_.reset();
}

static IAttachment* need(const std::unique_ptr<Attachment::Impl>& impl) {
    if (!impl) throw Error("Firebird: the connection is not open");
    return impl->att.get();
}

Transaction Attachment::begin() {
    IAttachment* att = need(impl_);
    Status s;
    Transaction t;
    guarded([&] {
        // Only a started transaction makes `t` active: its destructor rolls back.
        const int espera = impl_->lockTimeout;
        std::vector<unsigned char> tpb;
        if (espera >= 0) {
            // The server's default (concurrency, write), with the wait bounded.
            tpb = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write};
            if (espera == 0) {
                tpb.push_back(isc_tpb_nowait);
            } else {
                tpb.insert(tpb.end(), {isc_tpb_wait, isc_tpb_lock_timeout, 4});
                for (int i = 0; i < 4; ++i) tpb.push_back(static_cast<unsigned char>((espera >> (8 * i)) & 0xFF));
            }
        }
        Owned<ITransaction> tra(att->startTransaction(&s.w, static_cast<unsigned>(tpb.size()), tpb.data()));
        t.impl_ = std::make_unique<Transaction::Impl>();
        t.impl_->att = att;
        t.impl_->tra = std::move(tra);
        t.impl_->observador = impl_->observador;
    });
    return t;
}

Transaction Attachment::beginReadOnly() {
    IAttachment* att = need(impl_);
    Status s;
    Transaction t;
    guarded([&] {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_nowait};
        Owned<ITransaction> tra(att->startTransaction(&s.w, sizeof tpb, tpb));
        t.impl_ = std::make_unique<Transaction::Impl>();
        t.impl_->att = att;
        t.impl_->tra = std::move(tra);
    });
    return t;
}

void Attachment::setLockTimeout(int seconds) {
    if (impl_) impl_->lockTimeout = seconds;
}

void Attachment::observa(Observador* o) {
    if (impl_) impl_->observador = o;
}

void Attachment::execute(const std::string& sql) {
    Transaction t = begin();
    t.execute(sql);  // the destructor rolls back when this throws
    t.commit();
}

Result Attachment::query(const std::string& sql) {
    Transaction t = begin();
    Result r = t.query(sql);
    t.commit();
    return r;
}

std::string Attachment::plan(const std::string& sql) {
    Transaction t = begin();
    std::string plano;
    Status s;
    guarded([&] {
        const std::string wire = toLatin1(sql);
        Owned<IStatement> stmt(impl_->att->prepare(&s.w, t.impl_->tra.get(), 0, wire.c_str(), kDialect, 0));
        const char* p = stmt->getPlan(&s.w, false);
        plano = p ? p : "";
        stmt->free(&s.w);
        lettingGo(stmt);
    });
    t.rollback();
    return plano;
}

Transaction::Transaction() = default;
Transaction::~Transaction() {
    if (impl_ && firebirdTravado()) {
        (void)impl_->tra.release();  // the engine waits for ever: the handle is left to it
        return;
    }
    if (impl_) {
        try {
            rollback();
        } catch (const Error&) {
        }
    }
}
Transaction::Transaction(Transaction&&) noexcept = default;
Transaction& Transaction::operator=(Transaction&&) noexcept = default;

void Transaction::execute(const std::string& sql) {
    if (!impl_) throw Error("Firebird: no active transaction");
    runStatement(impl_->att, impl_->tra.get(), sql, impl_->observador ? &impl_->feitos : nullptr);
}

Result Transaction::query(const std::string& sql) {
    if (!impl_) throw Error("Firebird: no active transaction");
    return runQuery(impl_->att, impl_->tra.get(), sql, impl_->observador ? &impl_->feitos : nullptr);
}

void Transaction::commit() {
    if (!impl_) return;
    Status s;
    auto impl = std::move(impl_);
    try {
        impl->tra->commit(&s.w);
        lettingGo(impl->tra);
        if (impl->observador && !impl->feitos.empty()) impl->observador->confirmados(impl->feitos);
    } catch (const FbException& e) {
        try {
            impl->tra->rollback(&s.w);
            lettingGo(impl->tra);
        } catch (const FbException&) {
            // left to the handle's release
        }
        rethrow(e);
    }
}

void Transaction::rollback() {
    if (!impl_) return;
    Status s;
    auto impl = std::move(impl_);
    try {
        impl->tra->rollback(&s.w);
        lettingGo(impl->tra);
    } catch (const FbException& e) {
        rethrow(e);  // the handle is released on the way out
    }
}

std::string toLatin1(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
        unsigned cp = c & (0x3F >> extra);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (!ok) {  // not UTF-8: take the byte as it is
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += extra + 1;
    }
    return out;
}

bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2) || (extra > 0 && i + extra >= s.size())) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

std::string fromLatin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace fb
